// The fog of war over a camera's image. Each pixel's point in the world comes
// from the depth and the ray to its corner of the far plane; its place on the
// map picks the fog value (0 clear, 1 full fog) that blends the fog colour in.
// GRADE: the camera's colour grade follows in this same pass.
#property _MainTex texture white
#property _FogTex texture white
#property _FogTextureSize int 128
#property _MapSize float 128
#property _MapOffset vector 0 0 0 0
#property _FogColor color 0 0 0 1
#property _FrustumCornersWS matrix
#property _CameraWS vector 0 0 0 0
#property _CameraDir vector 0 0 1 0.3
#keywords CAMERA_PERSPECTIVE CAMERA_ORTHOGRAPHIC MODE2D MODE3D GRADE
#zwrite off
#ztest always
#cull off
#include "include/Grading.glsl"

#vertex
uniform mat4 _FrustumCornersWS;
out vec2 vUV;
out vec3 vRay;
out vec3 vFar;
vec3 cornerRow(int i) { return vec3(_FrustumCornersWS[0][i], _FrustumCornersWS[1][i], _FrustumCornersWS[2][i]); }
void main() {
    vUV = th_UV;
    // The quad's third coordinate names its corner's row.
    vRay = cornerRow(int(th_Position.z + 0.5));
    // The rows' mean is the view axis out to the far plane.
    vFar = (cornerRow(0) + cornerRow(1) + cornerRow(2) + cornerRow(3)) * 0.25;
#ifndef CAMERA_ORTHOGRAPHIC
    vRay /= max(length(vFar), 1e-4);  // per metre of eye depth
#endif
    gl_Position = th_MatrixVP * vec4(th_Position.xy, 0.0, 1.0);
}

#fragment
in vec2 vUV;
in vec3 vRay;
in vec3 vFar;
uniform sampler2D _MainTex;
uniform sampler2D _FogTex;
uniform int _FogTextureSize;
uniform float _MapSize;
uniform vec4 _MapOffset;
uniform vec4 _FogColor;
uniform vec4 _CameraWS;
uniform vec4 _CameraDir;
vec4 graded(vec4 c) {
#ifdef GRADE
    return vec4(th_Grade(c.rgb, vUV), 1.0);
#else
    return c;
#endif
}
void main() {
    vec4 scene = texture(_MainTex, vUV);
    float d = texture(_CameraDepthTexture, vUV).r;
#ifdef CAMERA_ORTHOGRAPHIC
    float eye = mix(_CameraDir.w, th_ProjectionParams.z, d);
    vec3 world = _CameraWS.xyz + (vRay - vFar) + _CameraDir.xyz * eye;
#else
    vec3 world = _CameraWS.xyz + vRay * LinearEyeDepth(d);
#endif
#ifdef MODE2D
    vec2 plane = world.xy;
#else
    vec2 plane = world.xz;
#endif
    vec2 uv = (plane - _MapOffset.xy) / _MapSize + 0.5;
    // Half a cell in from the edge, so the outermost (never cleared) cells cover the rest.
    float inset = 0.5 / float(max(_FogTextureSize, 1));
    uv = clamp(uv, vec2(inset), vec2(1.0 - inset));
    // The sky is no place on the map. (No early return: a software GPU would run both sides.)
    float fog = texture(_FogTex, uv).a * _FogColor.a * (1.0 - step(0.99999, d));
    th_Target = graded(vec4(mix(scene.rgb, _FogColor.rgb, fog), scene.a));
}
