// What a material whose shader is missing or broken draws with.
#vertex
void main() { gl_Position = th_MatrixVP * (th_ObjectToWorld * vec4(th_Position, 1.0)); }
#fragment
void main() { th_Target = vec4(1.0, 0.0, 1.0, 1.0); }
