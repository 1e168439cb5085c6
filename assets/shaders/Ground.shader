// Mud and snow that wheels press in: lit like Standard, the vertex colour's
// alpha the ground's freshness (1 untouched, 0 pressed to the full depth).
// Pressed ground darkens towards _TrackColor and, for wet mud, turns glossier.
#property _Color color 1 1 1 1
#property _MainTex texture white
#property _MainTex_ST vector 1 1 0 0
#property _Glossiness float 0.15
#property _TrackColor color 0.6 0.55 0.5 1
#property _TrackGloss float 0.3
#include "include/Lighting.glsl"
uniform vec4 _MainTex_ST;

#vertex
out vec3 vWorldPos;
out vec3 vNormal;
out float vFresh;
out vec2 vUV;
void main() {
    vec4 wp = th_ObjectToWorld * vec4(th_Position, 1.0);
    vWorldPos = wp.xyz;
    vNormal = th_NormalMatrix * th_Normal;
    vFresh = th_Color.a;
    vUV = th_UV * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = th_MatrixVP * wp;
}

#fragment
in vec3 vWorldPos;
in vec3 vNormal;
in float vFresh;
in vec2 vUV;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform float _Glossiness;
uniform vec4 _TrackColor;
uniform float _TrackGloss;
void main() {
    float pressed = clamp(1.0 - vFresh, 0.0, 1.0);
    // Even a light press shows: the first part of the depth darkens most.
    float shade = sqrt(pressed);
    vec3 albedo = texture(_MainTex, vUV).rgb * _Color.rgb * mix(vec3(1.0), _TrackColor.rgb, shade);
    vec3 n = normalize(vNormal);
    float gloss = mix(_Glossiness, _TrackGloss, shade);
    vec3 c = th_Light(albedo, vWorldPos, n, gloss, th_Shadow(vWorldPos, n));
    th_Target = vec4(th_Fog(c, vWorldPos), 1.0);
}
