/*
 * Converts vectors and matrices to and from their stored bytes; the item functions go through the
 * same record accessors as the field functions, so a matrix has one layout in both places.
 */
#include "world/RecordForms.h"

#include "foundation/DataBuffer.h"

namespace {
constexpr unsigned MATRIX_ROWS_OFFSET = 8;
// 104 - 8 = 96 bytes, which is four rows of 24.
constexpr unsigned MATRIX_ROWS_SIZE = MATRIX_ITEM_SIZE - MATRIX_ROWS_OFFSET;
} // namespace

// Bytes 2 to 7 after the offset are left untouched, so a caller that stores the whole image must
// clear them first.
void PutMatrix(RecordWriter& record, unsigned offset, const QevDoubleMatrix& m) {
    record.Put<uint16_t>(offset, m.RotationCount());
    // Row 3 starts at offset + 8 + 3 * 24 = offset + 80.
    for (int row = 0; row < 4; ++row)
        record.PutXYZ<double>(offset + MATRIX_ROWS_OFFSET + row * VECTOR_ITEM_SIZE, m.Row(row));
}

QevDoubleMatrix GetMatrix(const RecordReader& record, unsigned offset) {
    // The matrix takes its rotation counter only from its own stored form
    // (a counter item, then a rows item), so the image is handed over in it.
    DataBuffer matrixForm(128);
    const uint16_t counter = record.Get<uint16_t>(offset);
    matrixForm.WriteData(&counter, sizeof counter);
    // The padding is skipped here: the buffer receives 2 + 96 bytes of data.
    unsigned char rows[MATRIX_ROWS_SIZE];
    record.GetBytes(offset + MATRIX_ROWS_OFFSET, rows, MATRIX_ROWS_SIZE);
    matrixForm.WriteData(rows, MATRIX_ROWS_SIZE);
    return QevDoubleMatrix(&matrixForm);
}

void WriteVectorItem(DataBuffer* buffer, const Vector3d<double>& v) {
    // Needs no clearing, since three doubles fill all 24 bytes.
    unsigned char bytes[VECTOR_ITEM_SIZE];
    RecordWriter(bytes, VECTOR_ITEM_SIZE).PutXYZ<double>(0, v);
    buffer->WriteData(bytes, VECTOR_ITEM_SIZE);
}

Vector3d<double> ReadVectorItem(DataBuffer* buffer) {
    const RecordReader item(static_cast<const unsigned char*>(buffer->ReadData(VECTOR_ITEM_SIZE)), VECTOR_ITEM_SIZE);
    Vector3d<double> v;
    item.GetXYZ<double>(0, v);
    return v;
}

void WriteMatrixItem(DataBuffer* buffer, const QevDoubleMatrix& m) {
    // Zeroed because PutMatrix skips the padding, which would otherwise carry indeterminate stack
    // bytes into the buffer.
    unsigned char bytes[MATRIX_ITEM_SIZE] = {};
    RecordWriter writer(bytes, MATRIX_ITEM_SIZE);
    PutMatrix(writer, 0, m);
    buffer->WriteData(bytes, MATRIX_ITEM_SIZE);
}

QevDoubleMatrix ReadMatrixItem(DataBuffer* buffer) {
    // Takes all 104 bytes as one item, padding included, matching WriteMatrixItem.
    return GetMatrix(RecordReader(static_cast<const unsigned char*>(buffer->ReadData(MATRIX_ITEM_SIZE)), MATRIX_ITEM_SIZE),
                     0);
}
