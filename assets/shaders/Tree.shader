// Terrain trees drawn instanced: per instance a position and turn (instance
// 0), width and height scale (1) and a colour tint (2). Crowns sway a little.
#include "include/Lighting.glsl"
#ifdef TH_VERTEX
vec3 treeWorld(out vec3 normal) {
    vec3 local = th_Position * vec3(th_Instance1.x, th_Instance1.y, th_Instance1.x);
    float s = sin(th_Instance0.w), c = cos(th_Instance0.w);
    mat2 turn = mat2(c, -s, s, c);
    local.xz = turn * local.xz;
    normal = th_Normal;
    normal.xz = turn * normal.xz;
    float sway = local.y * local.y * 0.0009;
    float phase = th_Time.y * 1.1 + th_Instance0.x * 0.21 + th_Instance0.z * 0.17;
    local.x += sin(phase) * sway;
    local.z += sin(phase * 0.8 + 1.3) * sway * 0.6;
    return th_Instance0.xyz + local;
}
#endif

#pass Forward
#vertex
out vec3 vWorldPos;
out vec3 vNormal;
out vec4 vColor;
void main() {
    vec3 n;
    vec3 wp = treeWorld(n);
    vWorldPos = wp;
    vNormal = n;
    // No two trees quite alike: a small shift of shade per tree.
    float v = fract(sin(dot(th_Instance0.xz, vec2(12.9898, 78.233))) * 43758.5453);
    vColor = th_Color * th_Instance2 * vec4(vec3(0.86 + 0.26 * v), 1.0);
    gl_Position = th_MatrixVP * vec4(wp, 1.0);
}
#fragment
in vec3 vWorldPos;
in vec3 vNormal;
in vec4 vColor;
void main() {
    vec3 n = normalize(vNormal);
    vec3 c = th_Light(vColor.rgb, vWorldPos, n, 0.0, th_Shadow(vWorldPos, n));
    th_Target = vec4(th_Fog(c, vWorldPos), 1.0);
}

#pass ShadowCaster
#vertex
void main() {
    vec3 n;
    gl_Position = th_MatrixVP * vec4(treeWorld(n), 1.0);
}
#fragment
void main() { th_Target = vec4(1.0); }
