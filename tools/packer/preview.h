// preview.h - mock screens of the art, for looking it over.
#ifndef PACKER_PREVIEW_H
#define PACKER_PREVIEW_H

#include <string>

// Writes PNG pictures of the art as the game lays it out into `folder`.
int preview(const std::string &folder);

#endif
