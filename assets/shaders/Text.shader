// 3D text: glyph coverage from the font atlas in _MainTex, coloured by the vertices.
#property _MainTex texture white
#queue transparent
#blend alpha
#zwrite off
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
uniform sampler2D _MainTex;
void main() {
    float a = texture(_MainTex, vUV).a * vColor.a;
    if (a < 0.01) discard;
    th_Target = vec4(th_Fog(vColor.rgb, vWorldPos), a);
}
