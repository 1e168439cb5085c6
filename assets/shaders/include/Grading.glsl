// The colour grade (see ColorGrading): exposure, saturation, contrast, a tint
// and a vignette, for the grade's own pass or an effect that folds it into its own.
#ifdef TH_FRAGMENT
uniform float _Exposure;
uniform float _Saturation;
uniform float _Contrast;
uniform vec4 _Tint;
uniform float _Vignette;
vec3 th_Grade(vec3 c, vec2 uv) {
    c *= _Exposure;
    float luma = dot(c, vec3(0.299, 0.587, 0.114));
    c = mix(vec3(luma), c, _Saturation);
    c = (c - 0.5) * _Contrast + 0.5;
    c *= _Tint.rgb;
    vec2 q = uv - 0.5;
    c *= 1.0 - _Vignette * smoothstep(0.25, 0.75, length(q * vec2(1.25, 1.0)));
    return clamp(c, 0.0, 1.0);
}
#endif
