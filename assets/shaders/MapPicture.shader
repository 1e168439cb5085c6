// The map's picture on its plane: the texture as it is, no light, no haze.
#property _MainTex texture white
#property _Color color 1 1 1 1

#vertex
out vec2 vUV;
void main() {
    vUV = th_UV;
    gl_Position = th_MatrixVP * (th_ObjectToWorld * vec4(th_Position, 1.0));
}

#fragment
in vec2 vUV;
uniform sampler2D _MainTex;
uniform vec4 _Color;
void main() {
    th_Target = vec4(texture(_MainTex, vUV).rgb * _Color.rgb, 1.0);
}
