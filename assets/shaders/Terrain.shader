// The terrain: four tiling layers (grass, dirt, mud, road) blended by the
// splat map in _Control, dirt creeping onto steep slopes; lit and fogged.
// Drawn in square pieces of one grid (th_Position.xz 0..8), one instance a
// piece: its first sample and spacing in th_Instance0, where it starts and
// ends morphing in th_Instance1. Heights and normals come from _Heights:
// red and green the height's high and low byte, blue and alpha the normal's
// x and z. Odd vertices slide onto their even neighbours as the eye draws
// away, so a piece meets the coarser one beyond it without a crack.
#property _Control texture black
#property _Splat0 texture white
#property _Splat1 texture white
#property _Splat2 texture white
#property _Splat3 texture white
#property _Heights texture black
#property _TileSize vector 6 5 4 6
#property _TerrainSize vector 100 100 30 64
#include "include/Lighting.glsl"
uniform vec4 _TerrainSize;  // size x, size z, height of 1.0, cells per side
uniform sampler2D _Heights;

#vertex
out vec3 vWorldPos;
out vec2 vUV;
float sampleHeight(vec2 s) {
    vec4 t = texelFetch(_Heights, ivec2(clamp(s, vec2(0.0), vec2(_TerrainSize.w))), 0);
    return (floor(t.r * 255.0 + 0.5) * 256.0 + floor(t.g * 255.0 + 0.5)) / 65535.0 * _TerrainSize.z;
}
void main() {
    vec2 cell = _TerrainSize.xy / _TerrainSize.w;
    vec2 grid = th_Position.xz;
    float spacing = th_Instance0.z;
    vec2 s = min(th_Instance0.xy + grid * spacing, vec2(_TerrainSize.w));
    float h = sampleHeight(s);
    vec3 at = (th_ObjectToWorld * vec4(s.x * cell.x, h, s.y * cell.y, 1.0)).xyz;
    float morph = clamp((distance(at, th_CameraPos.xyz) - th_Instance1.x) / (th_Instance1.y - th_Instance1.x), 0.0, 1.0);
    vec2 odd = mod(grid, 2.0) * spacing;
    vec2 m = min(th_Instance0.xy + grid * spacing - odd * morph, vec2(_TerrainSize.w));
    h = mix(h, sampleHeight(th_Instance0.xy + grid * spacing - odd), morph);
    vec4 wp = th_ObjectToWorld * vec4(m.x * cell.x, h, m.y * cell.y, 1.0);
    vWorldPos = wp.xyz;
    vUV = m / _TerrainSize.w;
    gl_Position = th_MatrixVP * wp;
}

#fragment
in vec3 vWorldPos;
in vec2 vUV;
uniform sampler2D _Control;
uniform sampler2D _Splat0;
uniform sampler2D _Splat1;
uniform sampler2D _Splat2;
uniform sampler2D _Splat3;
uniform vec4 _TileSize;
void main() {
    // The normal at the texel centres of the height map, filtered between them.
    vec2 texel = vUV * _TerrainSize.w;
    vec2 nxz = texture(_Heights, (texel + 0.5) / (_TerrainSize.w + 1.0)).ba * 2.0 - 1.0;
    vec3 n = normalize(th_NormalMatrix * vec3(nxz.x, sqrt(max(1.0 - dot(nxz, nxz), 0.0)), nxz.y));
    vec4 w = texture(_Control, vUV);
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
