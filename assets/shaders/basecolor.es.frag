#version 100
// Encodes a sprite painted in the normal palette's colours as colour indices: a pixel of palette
// colour i becomes grey i/16 with its own alpha; any other colour becomes transparent black. All
// eight entries are compared, so a later equal entry wins.
precision mediump float;
varying vec4 v_Colour;
varying vec2 v_TextureCoord;
uniform sampler2D kj_BaseTexture;
uniform sampler2D texColmap;
void main() {
    vec4 base = texture2D(kj_BaseTexture, v_TextureCoord);
    vec4 result = vec4(0.0);
    for (int i = 0; i < 8; ++i) {
        vec3 entry = texture2D(texColmap, vec2(float(i) / 16.0, 0.0)).rgb;
        if (entry == base.rgb) result = vec4(vec3(float(i) / 16.0), base.a);
    }
    gl_FragColor = result;
}
