// A full-screen grade: exposure, saturation, contrast, a tint and a vignette.
#property _MainTex texture white
#property _Exposure float 1
#property _Saturation float 1
#property _Contrast float 1
#property _Tint color 1 1 1 1
#property _Vignette float 0
#zwrite off
#ztest always
#cull off

#vertex
out vec2 vUV;
void main() {
    vUV = th_UV;
    gl_Position = th_MatrixVP * vec4(th_Position, 1.0);
}

#fragment
in vec2 vUV;
uniform sampler2D _MainTex;
uniform float _Exposure;
uniform float _Saturation;
uniform float _Contrast;
uniform vec4 _Tint;
uniform float _Vignette;
void main() {
    vec3 c = texture(_MainTex, vUV).rgb * _Exposure;
    float luma = dot(c, vec3(0.299, 0.587, 0.114));
    c = mix(vec3(luma), c, _Saturation);
    c = (c - 0.5) * _Contrast + 0.5;
    c *= _Tint.rgb;
    vec2 q = vUV - 0.5;
    c *= 1.0 - _Vignette * smoothstep(0.25, 0.75, length(q * vec2(1.25, 1.0)));
    th_Target = vec4(clamp(c, 0.0, 1.0), 1.0);
}
