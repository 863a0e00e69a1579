/*
 * Reads an older kind of mesh from a stream: after the base mesh come two optional curves, three
 * kept integers and seven values that are read and dropped. The two curves and the spare handle
 * are reported as owned objects.
 */
#include "meshes/CurlMeshData.h"

#include "curves/CurveData.h"
#include "model/ObjStreamReader.h"

CurlMeshData::CurlMeshData() : legacyCurve1(CurveData::create()), legacyCurve2(CurveData::create())
{
    caption = QStringLiteral("Curl");
}

CurlMeshData::~CurlMeshData()
{
    legacyCurve2.reset();
    spareHandle.reset();
    legacyCurve1.reset();
}

vxGraphics CurlMeshData::create()
{
    return vxGraphics(new CurlMeshData);
}

void CurlMeshData::forEachOwned(const std::function<void(const vxGraphics &)> &visit) const
{
    FreeMeshData::forEachOwned(visit);
    visit(legacyCurve1);
    visit(spareHandle);
    visit(legacyCurve2);
}

bool CurlMeshData::readStream(ObjStreamReader &reader)
{
    if (!FreeMeshData::readStream(reader))
        return false;
    // Both curves go into locals first, so a failure on the second one leaves both members
    // unchanged.
    vxGraphics first;
    vxGraphics second;
    if (!reader.readOptionalObject(first) || !reader.readOptionalObject(second))
        return false;
    legacyCurve1 = first;
    legacyCurve2 = second;
    if (!reader.readInt(legacyValue1) || !reader.readInt(legacyValue2) ||
        !reader.readInt(legacyValue3))
        return false;
    // These values are read only to move the reader on; their number, types and order must match
    // the stream.
    qint32 integer = 0;
    double number = 0.0;
    bool flag = false;
    for (int i = 0; i < 2; ++i)
        if (!reader.readInt(integer))
            return false;
    for (int i = 0; i < 2; ++i)
        if (!reader.readDouble(number))
            return false;
    for (int i = 0; i < 3; ++i)
        if (!reader.readBool(flag))
            return false;
    return true;
}
