/*
 * Holds GLSL text only: the renderers compile a vertex source and a fragment source together into
 * one program, and the out names of the first must match the in names of the second. Mesh stages
 * take a model matrix, while the beam and particle stages expect corners already in world space
 * and the flat stage expects pixels. Beam and particle colours leave premultiplied, so the blend
 * state has to be set to suit the program in use. Uniform names are looked up as strings by the
 * C++ side, so a rename here has to be made there too.
 */
#pragma once
// GLSL sources of the renderer's programs, in the subset shared by GLSL 3.30 core and GLSL ES 3.00 (the
// version line is put in front per target). Mesh variants are one source compiled with defines: LIT (sun
// and sky light), UNLIT, DISSOLVE (lit, burnt away by noise), ADDITIVE (unlit, added to the frame), SHADOW
// (a soft disc on the ground), OUTLINE (with UNLIT: the shell pushed out a few pixels round a figure).

namespace app::shaders {

// vLocal is passed on untransformed because the fragment stage needs object space for the dissolve
// noise and the shadow disc. For the outline, clip space is 2 wide, so uOutline 3 on a 1200-pixel
// width gives 2 * 3 / 1200 = 0.005, which is 3 pixels. Multiplying by w cancels the later
// perspective divide, which keeps the rim equally thick near and far. A vertex that lands on the
// projected centre has no direction to move in, and the length test keeps it from dividing by
// zero.
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
#ifdef OUTLINE
uniform vec2 uScreenSize;  // pixels
uniform float uOutline;    // pixels the shell reaches past the part
#endif
out vec3 vWorld;
out vec3 vNormal;
out vec3 vLocal;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vLocal = aPosition;
    gl_Position = uViewProjection * world;
#ifdef OUTLINE
    // Out from the part's centre on screen, the same number of pixels at any distance: the primitives are
    // convex round their origin, so their back faces pushed out show as a rim round the front ones.
    vec4 centre = uViewProjection * (uModel * vec4(0.0, 0.0, 0.0, 1.0));
    vec2 away = (gl_Position.xy / gl_Position.w - centre.xy / centre.w) * uScreenSize;
    float len = length(away);
    if (len > 1e-4) gl_Position.xy += away / len * (2.0 * uOutline / uScreenSize) * gl_Position.w;
#endif
}
)";

// With uDissolve at 0.3, noise of 0.25 is discarded, 0.3 gets the full burning colour, and 0.37 or
// more keeps the surface colour. With uRim 0 the rim and pulse factors are both 1; with uRim 1 the
// rim factor runs from 0.35 face-on to 1.75 edge-on. Fog stops at 0.65, so far objects keep some
// colour; additive output is scaled down by it, since mixing in a fog colour would add light. The
// start in uFogRange must lie below its end, because smoothstep is undefined otherwise.
inline constexpr const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec3 vLocal;
uniform vec4 uColor;
uniform vec3 uLightDirection;  // towards the light
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec2 uFogRange;  // start, end distance
uniform float uDissolve;
uniform float uRim;  // 0..1: how much a glancing view brightens the surface (glows and veils)
uniform float uFloor;  // 1 on a wide flat object (a board): its top gets the checker
uniform float uTime;   // seconds, for the veils' pulse
out vec4 fragColor;

#ifdef DISSOLVE
float Hash(vec3 p) {
    p = fract(p * 0.3183099 + vec3(0.71, 0.113, 0.419));
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}
float Noise(vec3 x) {
    vec3 i = floor(x);
    vec3 f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(mix(Hash(i), Hash(i + vec3(1, 0, 0)), f.x),
                   mix(Hash(i + vec3(0, 1, 0)), Hash(i + vec3(1, 1, 0)), f.x), f.y),
               mix(mix(Hash(i + vec3(0, 0, 1)), Hash(i + vec3(1, 0, 1)), f.x),
                   mix(Hash(i + vec3(0, 1, 1)), Hash(i + vec3(1, 1, 1)), f.x), f.y), f.z);
}
#endif

void main() {
    vec3 color = uColor.rgb;
#ifdef DISSOLVE
    // Object-space noise, so the pattern sticks to the body while it moves. Below 1 everywhere: at a
    // dissolve value of 1 every fragment goes, at 0 none does.
    float n = Noise(vLocal * 5.0) * 0.7 + Noise(vLocal * 13.0) * 0.3;
    if (n < uDissolve) discard;
    float edge = uDissolve > 0.0 ? 1.0 - smoothstep(0.0, 0.07, n - uDissolve) : 0.0;
#endif
#if defined(LIT) || defined(DISSOLVE)
    vec3 normal = normalize(vNormal);
#ifdef LIT
    // A faint one-unit checker on boards, so the ground reads with distance and scale.
    if (normal.y > 0.9) color *= 1.0 - 0.045 * uFloor * mod(floor(vWorld.x + 0.5) + floor(vWorld.z + 0.5), 2.0);
#endif
    float diffuse = max(dot(normal, uLightDirection), 0.0);
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, normal.y * 0.5 + 0.5);
    color *= ambient + uLightColor * diffuse;
#endif
#ifdef DISSOLVE
    color = mix(color, vec3(1.6, 0.75, 0.25), edge);  // the burning rim
#endif
    float fog = smoothstep(uFogRange.x, uFogRange.y, distance(vWorld, uCameraPosition)) * 0.65;
    // A shell seen edge-on is thicker: brighter and more opaque towards its outline.
    float facing = abs(dot(normalize(vNormal), normalize(uCameraPosition - vWorld)));
    float rim = mix(1.0, 0.35 + 1.4 * pow(1.0 - facing, 2.0), uRim);
#if defined(ADDITIVE)
    fragColor = vec4(color * uColor.a * rim * (1.0 - fog), 1.0);
#elif defined(SHADOW)
    // A disc of radius 0.5 in its own space, dark at the centre and soft at the rim.
    float r = length(vLocal.xz) * 2.0;
    fragColor = vec4(color, uColor.a * (1.0 - smoothstep(0.35, 1.0, r)) * (1.0 - fog));
#else
    color += uColor.rgb * uRim * 0.6 * pow(1.0 - facing, 2.0);
    // A veil breathes (the invulnerability aura), so a protected character reads at a glance.
    float pulse = mix(1.0, 0.72 + 0.28 * sin(uTime * 9.0), uRim);
    fragColor = vec4(mix(color, uFogColor, fog), clamp(uColor.a * rim * pulse, 0.0, 1.0));
#endif
}
)";

// There is no model matrix: the strip's corners arrive in world space, so moving a beam means
// writing new vertices. aUv has to run along the strip in x and across it in y, since the fragment
// stage scrolls x and reads the core and glow profile across y.
inline constexpr const char* kBeamVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
uniform mat4 uViewProjection;
out vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// u runs along the beam, v across it; drawn with premultiplied blending (one, one minus source alpha). Both textures tile by their material scale and offset and scroll
// along the beam at different speeds, so the light seems to flow from muzzle to muzzle.
inline constexpr const char* kBeamFragment = R"(
in vec2 vUv;
uniform sampler2D uMainTex;
uniform sampler2D uNoise;
uniform vec4 uMainST;   // scale xy, offset zw
uniform vec4 uNoiseST;
uniform float uTime;
uniform vec4 uColor;
out vec4 fragColor;
void main() {
    vec2 mainUv = vUv * uMainST.xy + uMainST.zw + vec2(-uTime * 1.7, 0.0);
    vec2 noiseUv = vUv * uNoiseST.xy + uNoiseST.zw + vec2(-uTime * 3.3, uTime * 0.41);
    vec4 profile = texture(uMainTex, mainUv);  // r: the white-hot core across the strip, g: its glow
    float noise = texture(uNoise, noiseUv).r;
    float core = profile.r * uColor.a;
    float glow = profile.g * (0.75 + 0.5 * noise) * uColor.a;
    vec3 color = uColor.rgb * glow + vec3(core);
    // Premultiplied: the glow also covers most of what lies behind, so the beam keeps its own colour on a
    // bright ground (sand, snow) instead of washing out to white.
    fragColor = vec4(color, clamp(glow * 0.85 + core, 0.0, 1.0));
}
)";

// Billboards need no matrix of their own, because their corners are already turned to the camera
// in world space; this lets many particles share one buffer and one draw. The colour travels per
// vertex for the same reason.
inline constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Turns a square into a round spot: r is 0 at the centre, 1 at the middle of an edge and about
// 1.41 in a corner, so the corners have alpha 0. Up to r 0.15 the particle has its full alpha. The
// colour is already multiplied by a, so blending must use a source factor of one or the spot is
// darkened twice.
inline constexpr const char* kParticleFragment = R"(
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float r = length(vUv * 2.0 - 1.0);
    float a = vColor.a * (1.0 - smoothstep(0.15, 1.0, r));
    fragColor = vec4(vColor.rgb * a, a * 0.5);  // premultiplied: glows, yet shows on a bright ground
}
)";

// One triangle covering the viewport on the far plane, made from gl_VertexID; the colour follows the height of
// the view ray.
inline constexpr const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: drawn where nothing else is
}
)";

// Unprojects the pixel's point on the far plane, divides by w and subtracts the camera position to
// get the view ray. A ray with dir.y 0.5 is about 0.66 of the way from horizon to zenith, and one
// at -1/3 or lower has the full ground colour. The test on dir.y also keeps pow from a negative
// base, for which it is undefined.
inline constexpr const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 fragColor;
void main() {
    vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCameraPosition);
    vec3 color = dir.y >= 0.0 ? mix(uHorizon, uZenith, pow(dir.y, 0.6))
                              : mix(uHorizon, uGround, min(-dir.y * 3.0, 1.0));
    // A light vignette keeps the eye on the middle of the view.
    color *= 1.0 - 0.18 * smoothstep(0.5, 1.5, length(vNdc));
    fragColor = vec4(color, 1.0);
}
)";

// Screen-space coloured triangles in pixels, origin top-left: the overlay's text and panels.
inline constexpr const char* kFlatVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform vec2 uScreenSize;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = vec4(aPosition.x / uScreenSize.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreenSize.y * 2.0, 0.0, 1.0);
}
)";

// The interpolated colour goes out with its alpha untouched and not premultiplied, so translucent
// panels need ordinary source-alpha blending.
inline constexpr const char* kFlatFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

}  // namespace app::shaders
