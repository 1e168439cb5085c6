// Paints a tree model into a cell of the impostor atlas, seen from the side:
// its colours (_Mode 0) or its normals in the model's axes (_Mode 1).
#property _Mode float 0
#cull off

#vertex
out vec3 vNormal;
out vec4 vColor;
void main() {
    vNormal = th_Normal;
    vColor = th_Color;
    gl_Position = th_MatrixVP * vec4(th_Position, 1.0);
}

#fragment
uniform float _Mode;
in vec3 vNormal;
in vec4 vColor;
void main() {
    th_Target = _Mode < 0.5 ? vec4(vColor.rgb, 1.0) : vec4(normalize(vNormal) * 0.5 + 0.5, 1.0);
}
