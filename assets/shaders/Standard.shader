// Lit surfaces: colour x texture x vertex colour under the sun (with shadows),
// headlights, ambient light and fog.
#property _Color color 1 1 1 1
#property _MainTex texture white
#property _MainTex_ST vector 1 1 0 0
#property _Glossiness float 0.15
#property _EmissionColor color 0 0 0 1
#keywords _EMISSION
#instancing
#include "include/Lighting.glsl"
uniform vec4 _MainTex_ST;

#vertex
out vec3 vWorldPos;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUV;
void main() {
    vec4 wp = th_ObjectToWorld * vec4(th_Position, 1.0);
    vWorldPos = wp.xyz;
    vNormal = th_NormalMatrix * th_Normal;
    vColor = th_Color;
    vUV = th_UV * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = th_MatrixVP * wp;
}

#fragment
in vec3 vWorldPos;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUV;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform float _Glossiness;
uniform vec4 _EmissionColor;
void main() {
    vec4 albedo = texture(_MainTex, vUV) * _Color * vColor;
    vec3 n = normalize(vNormal);
    vec3 c = th_Light(albedo.rgb, vWorldPos, n, _Glossiness, th_Shadow(vWorldPos, n));
#ifdef _EMISSION
    c += _EmissionColor.rgb;
#endif
    th_Target = vec4(th_Fog(c, vWorldPos), albedo.a);
}
