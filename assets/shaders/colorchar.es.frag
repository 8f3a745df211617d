#version 100
// Draws a colour-index sprite in a palette: the palette colour at (index, 0) with the sprite's alpha.
// The vertex colour and the draw alpha play no part.
precision mediump float;
varying vec4 v_Colour;
varying vec2 v_TextureCoord;
uniform sampler2D kj_BaseTexture;
uniform sampler2D texColmap;
void main() {
    vec4 base = texture2D(kj_BaseTexture, v_TextureCoord);
    vec4 colour = texture2D(texColmap, vec2(base.r, 0.0));
    gl_FragColor = vec4(colour.rgb, base.a);
}
