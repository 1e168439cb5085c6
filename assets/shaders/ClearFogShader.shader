// Puts the layers drawn without fog over the fogged image: the clear render
// is transparent wherever those layers drew nothing.
#property _MainTex texture white
#property _SkyboxTex texture black
#zwrite off
#ztest always
#cull off

#vertex
out vec2 vUV;
void main() {
    vUV = th_UV;
    gl_Position = th_MatrixVP * vec4(th_Position.xy, 0.0, 1.0);
}

#fragment
in vec2 vUV;
uniform sampler2D _MainTex;
uniform sampler2D _SkyboxTex;
void main() {
    vec4 fogged = texture(_MainTex, vUV);
    vec4 clear = texture(_SkyboxTex, vUV);
    th_Target = vec4(mix(fogged.rgb, clear.rgb, clear.a), fogged.a);
}
