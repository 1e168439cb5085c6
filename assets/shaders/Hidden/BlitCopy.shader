// Copies _MainTex over the target (Graphics::Blit with no material).
#property _MainTex texture white
#zwrite off
#ztest always
#cull off

#vertex
out vec2 vUV;
void main() {
    vUV = th_UV;
    gl_Position = th_MatrixVP * vec4(th_Position, 1.0);
}

#fragment
in vec2 vUV;
uniform sampler2D _MainTex;
void main() { th_Target = texture(_MainTex, vUV); }
