// Distant terrain trees as cards that turn about their upright axis to face
// the eye, painted from each tree's model when the terrain is first drawn
// (its colours in _MainTex, its normals in _NormalTex, one cell a kind of
// tree) and lit like the model. Per instance: the foot and the cell
// (instance 0), the card's half width and height and the band of dither
// values it shows while it fades in (1), and the tree's tint (2).
#property _MainTex texture white
#property _NormalTex texture bump
#property _Cells float 1
#include "include/Lighting.glsl"

#pass Forward
#cull off
#vertex
uniform float _Cells;
out vec3 vWorldPos;
out vec2 vUV;
out vec3 vRight;
out vec3 vAway;
out vec4 vColor;
out vec2 vFade;
void main() {
    vec3 foot = th_Instance0.xyz;
    vec2 toEye = th_CameraPos.xz - foot.xz;
    float len = length(toEye);
    toEye = len > 1e-3 ? toEye / len : vec2(0.0, -1.0);
    vRight = vec3(-toEye.y, 0.0, toEye.x);
    vAway = -vec3(toEye.x, 0.0, toEye.y);
    vec3 wp = foot + vRight * (th_Position.x * th_Instance1.x) + vec3(0.0, th_Position.y * th_Instance1.y, 0.0);
    vWorldPos = wp;
    vUV = vec2((th_Instance0.w + th_UV.x) / _Cells, th_UV.y);
    // The same shift of shade per tree as the model's.
    float v = fract(sin(dot(foot.xz, vec2(12.9898, 78.233))) * 43758.5453);
    vColor = th_Instance2 * vec4(vec3(0.86 + 0.26 * v), 1.0);
    vFade = th_Instance1.zw;
    gl_Position = th_MatrixVP * vec4(wp, 1.0);
}
#fragment
uniform sampler2D _MainTex;
uniform sampler2D _NormalTex;
in vec3 vWorldPos;
in vec2 vUV;
in vec3 vRight;
in vec3 vAway;
in vec4 vColor;
in vec2 vFade;
void main() {
    vec4 albedo = texture(_MainTex, vUV);
    if (albedo.a < 0.4) discard;
    float k = th_Dither(gl_FragCoord.xy);
    if (k < vFade.x || k >= vFade.y) discard;
    vec3 m = texture(_NormalTex, vUV).xyz * 2.0 - 1.0;
    vec3 n = normalize(vRight * m.x + vec3(0.0, m.y, 0.0) + vAway * m.z);
    // Cards stand beyond the shadows' reach.
    vec3 c = th_Light(albedo.rgb * vColor.rgb, vWorldPos, n, 0.0, 1.0);
    th_Target = vec4(th_Fog(c, vWorldPos), 1.0);
}
