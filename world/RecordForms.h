#pragma once
// The stored forms of vectors and matrices inside records. A vector is its
// three doubles x, y, z (24 bytes). A matrix inside a record is the original
// 32-bit object's image, 104 bytes: the 2-byte rotation counter, 6 bytes of
// padding, then the four rows of doubles (rotation rows 0-2, translation).
// The same bytes serve as one data-buffer item (creation records) and as a
// field of a definition record.
#include "foundation/QevDoubleMatrix.h"
#include "foundation/RecordImage.h"
#include "foundation/Vector3d.h"

class DataBuffer;

constexpr unsigned VECTOR_ITEM_SIZE = 24;
constexpr unsigned MATRIX_ITEM_SIZE = 104;

void PutMatrix(RecordWriter& record, unsigned offset, const QevDoubleMatrix& m);
QevDoubleMatrix GetMatrix(const RecordReader& record, unsigned offset);

void WriteVectorItem(DataBuffer* buffer, const Vector3d<double>& v);
Vector3d<double> ReadVectorItem(DataBuffer* buffer);
void WriteMatrixItem(DataBuffer* buffer, const QevDoubleMatrix& m);
QevDoubleMatrix ReadMatrixItem(DataBuffer* buffer);
