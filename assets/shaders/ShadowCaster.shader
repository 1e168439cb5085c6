// Depth from the sun for meshes that cast shadows.
#instancing
#vertex
void main() { gl_Position = th_MatrixVP * (th_ObjectToWorld * vec4(th_Position, 1.0)); }
#fragment
void main() { th_Target = vec4(1.0); }
