// Translucent markers of the task zones. On a primitive:cylinder (or a box) it
// draws the walls only: they glow at the foot, fade upwards and pulse slowly,
// so a tall one reads as a column of light and a flat one as a ring on the
// ground. _BOB makes a solid icon that spins and floats (a giver's sign).
// _Haze is how much of the fog it takes: a goal's beacon shows through it.
#property _Color color 1 0.6 0.15 0.5
#property _Color2 color 0.08 0.08 0.08 0.5
#property _Fade float 1.5
#property _Glow float 0.6
#property _Pulse float 0.5
#property _Pattern float 0
#property _Tiles float 12
#property _Haze float 1
#keywords _BOB
#queue transparent
#blend alpha
#zwrite off
#cull off
#include "include/Lighting.glsl"

#vertex
out vec3 vWorldPos;
out vec2 vUV;
out vec3 vNormal;
out float vFlat;
void main() {
    vec3 p = th_Position;
#ifdef _BOB
    float a = th_Time.y * 1.5;
    p.xz = mat2(cos(a), sin(a), -sin(a), cos(a)) * p.xz;
    p.y += sin(th_Time.y * 2.0) * 0.12;
    vec3 n = th_Normal;
    n.xz = mat2(cos(a), sin(a), -sin(a), cos(a)) * n.xz;
#else
    vec3 n = th_Normal;
#endif
    vec4 wp = th_ObjectToWorld * vec4(p, 1.0);
    vWorldPos = wp.xyz;
    vUV = th_UV;
    vNormal = normalize(th_NormalMatrix * n);
    vFlat = abs(th_Normal.y);
    gl_Position = th_MatrixVP * wp;
}

#fragment
in vec3 vWorldPos;
in vec2 vUV;
in vec3 vNormal;
in float vFlat;
uniform vec4 _Color;
uniform vec4 _Color2;
uniform float _Fade;
uniform float _Glow;
uniform float _Pulse;
uniform float _Pattern;
uniform float _Tiles;
uniform float _Haze;
void main() {
#ifndef _BOB
    if (vFlat > 0.5) discard;  // caps would cover the view from inside
#endif
    float h = clamp(vUV.y, 0.0, 1.0);
    // 1: hazard stripes running round at a slant; 2: chequers.
    float pattern = 0.0;
    if (_Pattern > 1.5) pattern = mod(floor(vUV.x * _Tiles) + floor(h * _Tiles * 0.25), 2.0);
    else if (_Pattern > 0.5) pattern = step(0.5, fract(vUV.x * _Tiles + h * 2.0));
    vec4 c = mix(_Color, _Color2, pattern);
    // Rings (_Fade 0) keep an even strength; walls also soften to nothing at the top.
    float fade = _Fade > 0.0 ? pow(max(1.0 - h, 1e-3), _Fade) * (1.0 - smoothstep(0.6, 1.0, h)) : 1.0;
    float foot = exp(-h * 16.0) * _Glow;
    float pulse = 0.82 + 0.18 * sin(6.2831853 * (th_Time.y * _Pulse - h * 1.5));
    float alpha = clamp(c.a * fade * pulse + foot * c.a, 0.0, 1.0);
    vec3 rgb = c.rgb * (1.0 + foot);
#ifdef _BOB
    // A solid sign gets a little shape from the sun.
    rgb *= 0.7 + 0.4 * max(dot(normalize(vNormal), th_SunDirection.xyz), 0.0);
#endif
    th_Target = vec4(mix(rgb, th_Fog(rgb, vWorldPos), _Haze), alpha);
}
