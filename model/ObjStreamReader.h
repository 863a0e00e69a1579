#pragma once

// Reader of the older binary object stream ("ACSTREAM").
class ObjStreamReader;
