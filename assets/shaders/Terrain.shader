// The terrain: four tiling layers (grass, dirt, mud, road) blended by the
// splat map in _Control, dirt creeping onto steep slopes; lit and fogged.
#property _Control texture black
#property _Splat0 texture white
#property _Splat1 texture white
#property _Splat2 texture white
#property _Splat3 texture white
#property _TileSize vector 6 5 4 6
#property _TerrainSize vector 100 100 0 0
#include "include/Lighting.glsl"
uniform vec4 _TerrainSize;

#vertex
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vControl;
void main() {
    vec4 wp = th_ObjectToWorld * vec4(th_Position, 1.0);
    vWorldPos = wp.xyz;
    vNormal = th_NormalMatrix * th_Normal;
    vControl = th_Position.xz / _TerrainSize.xy;
    gl_Position = th_MatrixVP * wp;
}

#fragment
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vControl;
uniform sampler2D _Control;
uniform sampler2D _Splat0;
uniform sampler2D _Splat1;
uniform sampler2D _Splat2;
uniform sampler2D _Splat3;
uniform vec4 _TileSize;
void main() {
    vec3 n = normalize(vNormal);
    vec4 w = texture(_Control, vControl);
    // Slopes show bare dirt whatever was painted there.
    float steep = smoothstep(0.86, 0.7, n.y);
    w = mix(w, vec4(0.0, 1.0, 0.0, 0.0), steep * (1.0 - w.w));
    float sum = w.x + w.y + w.z + w.w;
    w = sum > 0.001 ? w / sum : vec4(1.0, 0.0, 0.0, 0.0);
    vec2 xz = vWorldPos.xz;
    // A negative bias keeps the ground crisp at grazing angles.
    const float bias = -0.6;
    vec3 c = texture(_Splat0, xz / _TileSize.x, bias).rgb * w.x;
    c += texture(_Splat1, xz / _TileSize.y, bias).rgb * w.y;
    c += texture(_Splat2, xz / _TileSize.z, bias).rgb * w.z;
    c += texture(_Splat3, xz / _TileSize.w, bias).rgb * w.w;
    // Large, slow variation so that the tiling does not show from afar.
    float macro = texture(_Splat0, xz / (_TileSize.x * 23.0)).g;
    c *= 0.82 + 0.36 * macro;
    vec3 lit = th_Light(c, vWorldPos, n, 0.0, th_Shadow(vWorldPos, n));
    th_Target = vec4(th_Fog(lit, vWorldPos), 1.0);
}
