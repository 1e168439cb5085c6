// Colour x texture x vertex colour, no lighting; fogged like everything else.
#property _Color color 1 1 1 1
#property _MainTex texture white
#property _MainTex_ST vector 1 1 0 0
#instancing
#include "include/Lighting.glsl"
uniform vec4 _MainTex_ST;

#vertex
out vec3 vWorldPos;
out vec4 vColor;
out vec2 vUV;
void main() {
    vec4 wp = th_ObjectToWorld * vec4(th_Position, 1.0);
    vWorldPos = wp.xyz;
    vColor = th_Color;
    vUV = th_UV * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = th_MatrixVP * wp;
}

#fragment
in vec3 vWorldPos;
in vec4 vColor;
in vec2 vUV;
uniform vec4 _Color;
uniform sampler2D _MainTex;
void main() {
    vec4 c = texture(_MainTex, vUV) * _Color * vColor;
    th_Target = vec4(th_Fog(c.rgb, vWorldPos), c.a);
}
