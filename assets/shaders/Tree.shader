// Trees. The terrain draws its own instanced: per instance a position and
// turn (instance 0), width and height scale and the band of dither values it
// shows while it fades into another level of detail (1), and a colour tint
// (2); only the _FADE variant reads the band (a shader that may discard
// makes many GPUs write depth late, so settled trees keep one that cannot).
// Standing trees of mesh renderers (the ones a harvester fells) take the
// instanced variant with their objects' transforms. Crowns sway a little.
#instancing
#keywords _FADE
#include "include/Lighting.glsl"
#ifdef TH_VERTEX
// The world position; `foot` is where the tree stands.
#ifdef TH_INSTANCING
vec2 treeFade() { return vec2(0.0, 2.0); }
vec3 treeWorld(out vec3 normal, out vec2 foot, out vec4 tint) {
    vec3 local = th_Position;
    foot = th_ObjectToWorld[3].xz;
    float sway = local.y * local.y * 0.0009;
    float phase = th_Time.y * 1.1 + foot.x * 0.21 + foot.y * 0.17;
    local.x += sin(phase) * sway;
    local.z += sin(phase * 0.8 + 1.3) * sway * 0.6;
    normal = th_NormalMatrix * th_Normal;
    tint = vec4(1.0);
    return (th_ObjectToWorld * vec4(local, 1.0)).xyz;
}
#else
vec2 treeFade() { return th_Instance1.zw; }
vec3 treeWorld(out vec3 normal, out vec2 foot, out vec4 tint) {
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
    foot = th_Instance0.xz;
    tint = th_Instance2;
    return th_Instance0.xyz + local;
}
#endif
#endif

#pass Forward
#vertex
out vec3 vWorldPos;
out vec3 vNormal;
out vec4 vColor;
out vec2 vFade;
void main() {
    vec3 n;
    vec2 foot;
    vec4 tint;
    vec3 wp = treeWorld(n, foot, tint);
    vWorldPos = wp;
    vNormal = n;
    vFade = treeFade();
    // No two trees quite alike: a small shift of shade per tree.
    float v = fract(sin(dot(foot, vec2(12.9898, 78.233))) * 43758.5453);
    vColor = th_Color * tint * vec4(vec3(0.86 + 0.26 * v), 1.0);
    gl_Position = th_MatrixVP * vec4(wp, 1.0);
}
#fragment
in vec3 vWorldPos;
in vec3 vNormal;
in vec4 vColor;
in vec2 vFade;
void main() {
#ifdef _FADE
    float k = th_Dither(gl_FragCoord.xy);
    if (k < vFade.x || k >= vFade.y) discard;
#endif
    vec3 n = normalize(vNormal);
    vec3 c = th_Light(vColor.rgb, vWorldPos, n, 0.0, th_Shadow(vWorldPos, n));
    th_Target = vec4(th_Fog(c, vWorldPos), 1.0);
}

#pass ShadowCaster
#vertex
void main() {
    vec3 n;
    vec2 foot;
    vec4 tint;
    gl_Position = th_MatrixVP * vec4(treeWorld(n, foot, tint), 1.0);
}
#fragment
void main() { th_Target = vec4(1.0); }
