// Camera-facing particles: texture x vertex colour x _TintColor, blended over the scene.
#property _MainTex texture white
#property _TintColor color 1 1 1 1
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
uniform vec4 _TintColor;
void main() {
    vec4 c = texture(_MainTex, vUV) * vColor * _TintColor;
    // Lit only by the ambient and the sun, without shading: particles have no surface.
    vec3 light = th_AmbientColor.rgb + th_SunColor.rgb * 0.6;
    th_Target = vec4(th_Fog(c.rgb * light, vWorldPos), c.a);
}
