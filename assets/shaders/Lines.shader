// Line strips (ropes, cables): vertex colour x _Color x texture, dimmed by the
// ambient light and fogged; seen from both sides.
#property _Color color 1 1 1 1
#property _MainTex texture white
#property _Lit float 1
#queue 2500
#blend alpha
#cull off
#include "include/Lighting.glsl"

#vertex
out vec3 vWorldPos;
out vec4 vColor;
out vec2 vUV;
void main() {
    vWorldPos = th_Position;
    vColor = th_Color;
    vUV = th_UV;
    gl_Position = th_MatrixVP * vec4(th_Position, 1.0);
}

#fragment
in vec3 vWorldPos;
in vec4 vColor;
in vec2 vUV;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform float _Lit;
void main() {
    vec4 c = vColor * _Color * texture(_MainTex, vUV);
    // Round look: darker towards the strip's edges.
    float across = 1.0 - abs(vUV.y * 2.0 - 1.0);
    vec3 light = mix(vec3(1.0), th_AmbientColor.rgb + th_SunColor.rgb * (0.35 + 0.5 * across), _Lit);
    th_Target = vec4(th_Fog(c.rgb * light, vWorldPos), c.a);
}
