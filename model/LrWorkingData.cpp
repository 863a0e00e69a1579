/*
 * Makes a plain working layer that its handle holds from the start.
 */
#include "model/LrWorkingData.h"

LrWorkingData::LrWorkingData() = default;
LrWorkingData::~LrWorkingData() = default;

vxGraphics LrWorkingData::create()
{
    return vxGraphics(new LrWorkingData);
}
