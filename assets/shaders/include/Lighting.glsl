// Lighting shared by lit surfaces: a soft sun with a filtered shadow map,
// point and spot lights (headlights), ambient light and fog.
#ifdef TH_FRAGMENT
// 1 in the sun, towards 0 in shadow; fades out at the shadow distance.
// A draw the renderer knows to lie past the shadows (or a view without them) takes
// TH_NO_SHADOWS, one with no point or spot light in view TH_NO_LIGHTS: a software
// GPU shades both sides of a branch, so the work has to be left out, not skipped.
float th_Shadow(vec3 worldPos, vec3 normal) {
#ifdef TH_NO_SHADOWS
    return 1.0;
#else
    if (th_ShadowParams.x <= 0.0 || th_ObjectParams.x < 0.5) return 1.0;
    float d = distance(worldPos, th_CameraPos.xyz);
    if (d >= th_ShadowParams.w) return 1.0;
    vec4 c = th_ShadowMatrix * vec4(worldPos + normal * th_ShadowParams.z, 1.0);
    vec3 p = c.xyz / c.w;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float s;
    if (th_ShadowOptions.x > 0.5) {
        // Four bilinear comparisons: sixteen texels, soft edges.
        float t = th_ShadowParams.y;
        s = texture(th_ShadowMap, vec3(p.xy + vec2(-0.75, -0.75) * t, p.z));
        s += texture(th_ShadowMap, vec3(p.xy + vec2(0.75, -0.75) * t, p.z));
        s += texture(th_ShadowMap, vec3(p.xy + vec2(-0.75, 0.75) * t, p.z));
        s += texture(th_ShadowMap, vec3(p.xy + vec2(0.75, 0.75) * t, p.z));
        s *= 0.25;
    } else {
        s = texture(th_ShadowMap, p);  // one bilinear comparison
    }
    float fade = clamp((d - th_ShadowParams.w * 0.8) / (th_ShadowParams.w * 0.2), 0.0, 1.0);
    return mix(mix(1.0, s, th_ShadowParams.x), 1.0, fade);
#endif
}

// Diffuse and a little specular light on a surface of normal n.
vec3 th_Light(vec3 albedo, vec3 worldPos, vec3 n, float gloss, float shadow) {
    vec3 toEye = normalize(th_CameraPos.xyz - worldPos);
    vec3 l = th_SunDirection.xyz;
    float ndl = dot(n, l);
    // Sky light from above, a darker bounce from the ground below.
    vec3 light = th_AmbientColor.rgb * (0.78 + 0.22 * n.y);
    // The sun, plus a faint wrap-around fill so that shaded sides keep their shape.
    light += th_SunColor.rgb * (max(ndl, 0.0) * shadow + 0.12 * clamp(ndl * 0.5 + 0.5, 0.0, 1.0));
    vec3 specular = vec3(0.0);
    if (gloss > 0.0) {
        vec3 h = normalize(l + toEye);
        specular = th_SunColor.rgb * pow(max(dot(n, h), 0.0), 8.0 + gloss * 120.0) * gloss * shadow * step(0.0, ndl);
    }
#ifndef TH_NO_LIGHTS
    for (int i = 0; i < TH_MAX_LIGHTS; ++i) {
        if (i >= th_LightCount) break;
        vec3 d = th_LightPosition[i].xyz - worldPos;
        float dist = length(d);
        vec3 ld = d / max(dist, 1e-4);
        float r = dist / max(th_LightPosition[i].w, 1e-4);
        // Smooth falloff that reaches zero at the range.
        float att = clamp(1.0 - r * r, 0.0, 1.0);
        att = att * att / (1.0 + 8.0 * r * r);
        float cosOuter = th_LightSpot[i].w;
        if (cosOuter > -1.5) {
            float cd = dot(-ld, th_LightSpot[i].xyz);
            att *= smoothstep(cosOuter, cosOuter + (1.0 - cosOuter) * 0.4, cd);
        }
        light += th_LightColor[i].rgb * max(dot(n, ld), 0.0) * att;
    }
#endif
    return albedo * light + specular;
}

// Fog by distance: linear from start to end, or exponential; over the last
// quarter of the view (which ends at th_FogParams.w) it thickens to full.
vec3 th_Fog(vec3 color, vec3 worldPos) {
    float mode = th_FogParams.y;
    if (mode < 0.5) return color;
    float d = distance(worldPos, th_CameraPos.xyz);
    float f;
    if (mode < 1.5) f = clamp((th_FogParams.w - d) / max(th_FogParams.w - th_FogParams.z, 1e-4), 0.0, 1.0);
    else if (mode < 2.5) f = exp(-th_FogParams.x * d);
    else {
        float x = th_FogParams.x * d;
        f = exp(-x * x);
    }
    f *= 1.0 - smoothstep(th_FogParams.w * 0.75, th_FogParams.w, d);
    return mix(th_FogColor.rgb, color, f);
}

// An ordered dither of the pixel in 0..1, for fading between levels of detail without blending.
float th_Dither(vec2 fragCoord) {
    const float m[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0, 3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
    ivec2 p = ivec2(fragCoord) & 3;
    return (m[p.y * 4 + p.x] + 0.5) / 16.0;
}
#endif
