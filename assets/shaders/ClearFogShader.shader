// Puts the layers drawn without fog over the fogged image: the clear render
// holds the key colour wherever those layers drew nothing.
#property _MainTex texture white
#property _SkyboxTex texture black
#property _ClearKey color 1 0 1 1
#zwrite off
#ztest always
#cull off

#vertex
out vec2 vUV;
void main() {
    vUV = th_UV;
    gl_Position = th_MatrixVP * vec4(th_Position.xy, 0.0, 1.0);
}

#fragment
in vec2 vUV;
uniform sampler2D _MainTex;
uniform sampler2D _SkyboxTex;
uniform vec4 _ClearKey;
void main() {
    vec4 fogged = texture(_MainTex, vUV);
    vec3 clear = texture(_SkyboxTex, vUV).rgb;
    float drawn = step(0.02, distance(clear, _ClearKey.rgb));
    th_Target = vec4(mix(fogged.rgb, clear, drawn), fogged.a);
}
