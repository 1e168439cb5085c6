// The sky: a gradient from the horizon to the zenith, a sun and clouds (from a
// noise texture), times "_Tint" (0.5 grey leaves it as it is), melting into
// the fog at the horizon.
#property _Tint color 0.5 0.5 0.5 1
#property _SkyColor color 0.30 0.52 0.80 1
#property _HorizonColor color 0.74 0.82 0.88 1
#property _GroundColor color 0.40 0.42 0.40 1
#property _SunSize float 1
#property _Exposure float 1
#property _CloudCover float 0.5
#property _CloudColor color 1 1 1 1
#property _CloudTex texture clouds
#zwrite off
#ztest lequal
#cull off

#vertex
out vec2 vNdc;
void main() {
    vNdc = th_Position.xy;
    gl_Position = vec4(th_Position.xy, 1.0, 1.0);
}

#fragment
in vec2 vNdc;
uniform vec4 _Tint;
uniform vec4 _SkyColor;
uniform vec4 _HorizonColor;
uniform vec4 _GroundColor;
uniform float _SunSize;
uniform float _Exposure;
uniform float _CloudCover;
uniform vec4 _CloudColor;
uniform sampler2D _CloudTex;  // four octaves of noise over 8 x 8 of its units
void main() {
    vec4 far = th_MatrixInvVP * vec4(vNdc, 1.0, 1.0);
    vec3 d = normalize(far.xyz / far.w - th_CameraPos.xyz);
    float h = d.y;
    vec3 c = mix(_HorizonColor.rgb, _SkyColor.rgb, pow(clamp(h, 0.0, 1.0), 0.6));
    c = mix(c, _GroundColor.rgb, clamp(-h * 4.0, 0.0, 1.0));
    if (th_SunDirection.w > 0.0) {
        float s = max(dot(d, th_SunDirection.xyz), 0.0);
        vec3 sun = th_SunColor.rgb;
        c += sun * (pow(s, 6.0) * 0.18 + pow(s, 90.0) * 0.35);
        c += sun * smoothstep(1.0 - 0.0006 * _SunSize, 1.0 - 0.0003 * _SunSize, s) * 1.5;
    }
    if (_CloudCover > 0.0 && h > 0.0) {
        // A cloud layer overhead, thinning towards the horizon, drifting slowly.
        vec2 p = d.xz / (h + 0.12) * 1.4 + vec2(th_Time.x * 0.6, th_Time.x * 0.25);
        float n = texture(_CloudTex, p / 8.0).r;
        float t = 1.0 - _CloudCover;
        float cover = smoothstep(t - 0.12, t + 0.2, n) * smoothstep(0.02, 0.3, h);
        vec3 lit = _CloudColor.rgb * mix(0.78, 1.05, clamp((n - 0.4) * 2.0, 0.0, 1.0));
        c = mix(c, lit, cover * 0.85);
    }
    c *= _Tint.rgb * 2.0 * _Exposure;
    if (th_FogParams.y > 0.5) c = mix(c, th_FogColor.rgb, (1.0 - smoothstep(-0.02, 0.22, h)) * 0.9);
    th_Target = vec4(c, 1.0);
}
