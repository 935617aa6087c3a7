// The restore of an Image record for types whose sprite reads its image
// file in a way of its own (the message window's background makes a text
// layer besides): the record is read as Image's restore reads it, but a
// file-made image is loaded by the given loader in place of the plain
// sprite loader.  Non-virtual, so the displayable slot order stays as it is.
#pragma once
#include <cstdint>

class Image;

// Loads the image file at path (the app folder already joined) into the
// object's sprite, which exists when it is called.  The result is not
// looked at, as with the plain loader.
using imagefileloader = int (*)(Image* image, const char* path, int colorkey, int share);

// Image::loadstate on the object with that loader; the position after the
// record, or null when it is short or malformed.
const uint8_t* loadimagerecord(Image* image, const uint8_t* p, const uint8_t* end, imagefileloader loader);
