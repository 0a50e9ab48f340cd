#include "hover/HoverPlatform.h"

HoverPlatform::~HoverPlatform() = default;
