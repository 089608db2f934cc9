#include "imaging/ImageConversion.h"
