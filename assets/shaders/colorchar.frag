#version 330 core
// Draws a colour-index sprite in a palette: the palette colour at (index, 0) with the sprite's alpha.
// The vertex colour and the draw alpha play no part.
in vec4 v_Colour;
in vec2 v_TextureCoord;
uniform sampler2D kj_BaseTexture;
uniform sampler2D texColmap;
out vec4 fragColour;
void main() {
    vec4 base = texture(kj_BaseTexture, v_TextureCoord);
    vec4 colour = texture(texColmap, vec2(base.r, 0.0));
    fragColour = vec4(colour.rgb, base.a);
}
