/*
 * Defines construction, destruction and a handle-returning maker for one class.
 */
#include "model/OrvexProjectData.h"

OrvexProjectData::OrvexProjectData() = default;
OrvexProjectData::~OrvexProjectData() = default;

vxGraphics OrvexProjectData::create()
{
    return vxGraphics(new OrvexProjectData);
}
