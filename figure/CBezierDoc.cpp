#include "figure/CBezierDoc.h"

CBezierDoc::CBezierDoc() = default;
CBezierDoc::~CBezierDoc() = default;
