// Lake water: a slowly moving surface with small waves, a fresnel blend
// from the deep colour to the sky's reflection, and the sun's glitter.
#property _Color color 0.1 0.24 0.3 0.88
#property _SkyColor color 0.55 0.68 0.78 1
#property _WaveScale float 0.08
#property _Glossiness float 0.9
#queue transparent
#blend alpha
#zwrite off
#include "include/Lighting.glsl"

#vertex
out vec3 vWorldPos;
void main() {
    vec4 wp = th_ObjectToWorld * vec4(th_Position, 1.0);
    vWorldPos = wp.xyz;
    gl_Position = th_MatrixVP * wp;
}

#fragment
in vec3 vWorldPos;
uniform vec4 _Color;
uniform vec4 _SkyColor;
uniform float _WaveScale;
uniform float _Glossiness;
void main() {
    float t = th_Time.y;
    vec2 p = vWorldPos.xz * _WaveScale;
    // Three wave trains crossing at different angles and speeds.
    vec2 g = vec2(0.0);
    g += 0.50 * cos(dot(p, vec2(1.0, 0.3)) * 3.1 + t * 0.9) * vec2(1.0, 0.3);
    g += 0.35 * cos(dot(p, vec2(-0.4, 1.0)) * 5.3 + t * 1.3) * vec2(-0.4, 1.0);
    g += 0.20 * cos(dot(p, vec2(0.7, -0.8)) * 9.7 + t * 1.9) * vec2(0.7, -0.8);
    vec3 n = normalize(vec3(-g.x * 0.12, 1.0, -g.y * 0.12));
    vec3 toEye = normalize(th_CameraPos.xyz - vWorldPos);
    float fresnel = pow(1.0 - max(dot(n, toEye), 0.0), 4.0);
    vec3 base = th_Light(_Color.rgb, vWorldPos, n, 0.0, 1.0);
    vec3 c = mix(base, _SkyColor.rgb * (th_AmbientColor.rgb + th_SunColor.rgb * 0.6), fresnel * 0.8);
    vec3 h = normalize(th_SunDirection.xyz + toEye);
    c += th_SunColor.rgb * pow(max(dot(n, h), 0.0), 200.0) * _Glossiness;
    float alpha = mix(_Color.a, 1.0, fresnel);
    th_Target = vec4(th_Fog(c, vWorldPos), alpha);
}
