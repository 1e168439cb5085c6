// A full-screen grade: exposure, saturation, contrast, a tint and a vignette.
#property _MainTex texture white
#property _Exposure float 1
#property _Saturation float 1
#property _Contrast float 1
#property _Tint color 1 1 1 1
#property _Vignette float 0
#zwrite off
#ztest always
#cull off
#include "include/Grading.glsl"

#vertex
out vec2 vUV;
void main() {
    vUV = th_UV;
    gl_Position = th_MatrixVP * vec4(th_Position, 1.0);
}

#fragment
in vec2 vUV;
uniform sampler2D _MainTex;
void main() { th_Target = vec4(th_Grade(texture(_MainTex, vUV).rgb, vUV), 1.0); }
