// Block references, multiple inserts, tables and associative arrays.
#include <arx/db_standin.h>

#include <algorithm>
#include <cmath>

#include "db_blockwalk.h"
#include "db_internal.h"

// Keeps a block reference's placement as one matrix, optionally beside the normal, rotation and
// scale it was built from, and turns references, insert grids and tables into loose entities.
// Exploding runs through explodeGeometry, which appends pieces to the list it is given, and
// explode then hands down the reference's layer, colour and visibility. AppendToRecord moves such
// pieces into a database record and takes over their ownership. Tables draw themselves from their
// cell grid instead of a block. The walk guard at the end keeps a per-thread path of blocks, which
// getGeomExtents uses to stop on blocks that contain themselves.
ARX_DEFINE_CLASS(AcDbBlockReference, AcDbEntity)
ARX_DEFINE_CLASS(AcDbMInsertBlock, AcDbBlockReference)
ARX_DEFINE_CLASS(AcDbTable, AcDbBlockReference)
ARX_DEFINE_CLASS(AcDbTableStyle, AcDbObject)

namespace {

// The parts of a block transform: normal, rotation about it from the
// plane's reference direction, scale factors.
struct Decomposed {
  // These defaults are also the answer for a matrix whose axes give no normal: world Z, no
  // rotation.
  AcGeVector3d normal{0, 0, 1};
  double rotation = 0.0;
  AcGeScale3d scale;
};

// Reads the parts back from the matrix columns, which are the images of the block's X, Y and Z
// axes. The X factor is a length and so never negative; a mirror shows up in the sign of the Y
// factor. For columns (-1,0,0), (0,1,0), (0,0,1) the result is a rotation of pi with scale (1, -1,
// 1), not rotation 0 with scale (-1, 1, 1).
Decomposed Decompose(const AcGeMatrix3d& m) {
  Decomposed d;
  AcGeVector3d c0(m(0, 0), m(1, 0), m(2, 0)), c1(m(0, 1), m(1, 1), m(2, 1)), c2(m(0, 2), m(1, 2), m(2, 2));
  // With a zero Z factor the third column vanishes, so the normal comes from the other two axes
  // instead.
  AcGeVector3d n = c2.isZeroLength() ? c0.crossProduct(c1) : c2;
  if (n.isZeroLength()) return d;
  d.normal = n.normal();
  AcGeVector3d x, y;
  arxdb::PlaneAxes(d.normal, x, y);
  d.rotation = arxdb::NormalizeAngle(std::atan2(c0.dotProduct(y), c0.dotProduct(x)));
  double sx = c0.length();
  // A zero X factor leaves no direction to divide out, so the plane's reference axis stands in and
  // the division by zero is avoided.
  AcGeVector3d e1 = sx > 0 ? c0 / sx : x;
  AcGeVector3d e2 = d.normal.crossProduct(e1);
  // Y and Z are projections on the rebuilt frame, so they keep a sign or a zero. A part of the Y
  // column that lies along X (skew) is not represented.
  d.scale.set(sx, c1.dotProduct(e2), c2.dotProduct(d.normal));
  return d;
}

// The factors apply right to left: scale, rotate about the block's Z, tilt into the plane, then
// move. With scale 2, rotation of 90 degrees and position (10,0,0) in the XY plane, block point
// (1,0,0) goes to (2,0,0), (0,2,0) and finally (10,2,0). Another order would scale or turn the
// position too.
AcGeMatrix3d Compose(const AcGePoint3d& position, const AcGeVector3d& normal, double rotation,
                     const AcGeScale3d& scale) {
  AcGeMatrix3d s;
  scale.getMatrix(s);
  return AcGeMatrix3d::translation(position.asVector()) * AcGeMatrix3d::planeToWorld(normal.normal()) *
         AcGeMatrix3d::rotation(rotation, AcGeVector3d::kZAxis) * s;
}

// A layer id that does not lead to a layer record counts as layer 0, so such a piece takes the
// reference's layer in explode.
bool OnLayerZero(const AcDbEntity* entity) {
  const AcDbLayerTableRecord* layer = AcDbLayerTableRecord::cast(AcDbImpl::peek(entity->layerId()));
  return !layer || std::wstring(layer->getName()) == L"0";
}

// The entities of a block definition, each copied and moved by m. A
// polyline that cannot follow the matrix is exploded first.
Acad::ErrorStatus CopyBlockEntities(const AcDbObjectId& block, const AcGeMatrix3d& placement,
                                    AcDbVoidPtrArray& pieces) {
  AcDbBlockTableRecord* record = nullptr;
  // A reference that flattens its block (a scale factor of 0) shows none
  // of it.
  if (placement.isSingular()) return Acad::eOk;
  Acad::ErrorStatus es = acdbOpenObject(record, block, AcDb::kForRead);
  if (es != Acad::eOk) return es;
  // The block's base point is moved to zero first, so that it lands on the insertion point. With
  // base (5,5,0) and a placement that only moves by (100,0,0), point (6,5,0) ends at (101,0,0).
  AcGeMatrix3d m = placement * AcGeMatrix3d::translation(-record->origin().asVector());
  // The ids are taken out so that the record can be closed before its entities are opened.
  std::vector<AcDbObjectId> ids = record->entityIds();
  record->close();
  for (const AcDbObjectId& id : ids) {
    AcDbEntity* entity = nullptr;
    // An entity that cannot be opened is left out; the others are still copied and the result
    // stays eOk.
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk) continue;
    AcDbEntity* copy = nullptr;
    if (entity->getTransformedCopy(m, copy) == Acad::eOk && copy) {
      pieces.append(copy);
    } else {
      // Fallback for an entity that refuses the matrix, such as one scaled unevenly: its parts are
      // copied instead. The parts are temporaries owned here, so each is deleted once its moved
      // copy is made, and a part that refuses the matrix too is dropped.
      AcDbVoidPtrArray parts;
      if (entity->explode(parts) == Acad::eOk) {
        for (void* p : parts) {
          AcDbEntity* part = static_cast<AcDbEntity*>(p);
          AcDbEntity* moved = nullptr;
          if (part->getTransformedCopy(m, moved) == Acad::eOk && moved) pieces.append(moved);
          delete part;
        }
      }
    }
    entity->close();
  }
  return Acad::eOk;
}

// Adds non-resident entities to a block table record without opening it.
void AppendToRecord(AcDbImpl* impl, const AcDbObjectId& recordId, AcDbVoidPtrArray& pieces,
                    AcDbObjectIdArray* newIds) {
  // The mutex is recursive because CreateAssociativeArray already holds it when it calls here.
  std::lock_guard<std::recursive_mutex> lock(impl->mutex);
  AcDbBlockTableRecord* record = AcDbBlockTableRecord::cast(AcDbImpl::peek(recordId));
  for (void* p : pieces) {
    AcDbEntity* entity = static_cast<AcDbEntity*>(p);
    // The list owns its entities, so without a record to take them they are deleted; newIds then
    // receives nothing.
    if (!record) {
      delete entity;
      continue;
    }
    // A piece that has no layer yet gets the database's current layer.
    if (entity->layerId().isNull()) entity->setLayer(impl->clayer, true, true);
    AcDbObjectId id;
    impl->add(entity, recordId, id);
    AcDbImpl::appendToRecord(record, id);
    entity->close();
    if (newIds) newIds->append(id);
  }
  // The pointers now belong to the database or are gone, so the list is emptied to keep the caller
  // from using them again.
  pieces.removeAll();
}

}  // namespace

// ---- block references ----

AcDbBlockReference::AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId blockTableRecord)
    : m_Block(blockTableRecord), m_Transform(AcGeMatrix3d::translation(position.asVector())) {}

Acad::ErrorStatus AcDbBlockReference::setBlockTableRecord(AcDbObjectId blockTableRecord) {
  m_Block = blockTableRecord;
  return Acad::eOk;
}

// Position is read from the matrix whether or not parts are recorded, so it has no recorded copy
// to keep in step.
AcGePoint3d AcDbBlockReference::position() const { return AcGePoint3d::kOrigin + m_Transform.translation(); }

Acad::ErrorStatus AcDbBlockReference::setPosition(const AcGePoint3d& position) {
  if (!arxdb::IsFinite(position)) return Acad::eInvalidInput;
  // Only the translation changes, so the recorded normal, rotation and scale stay valid.
  m_Transform.setTranslation(position.asVector());
  return Acad::eOk;
}

// Recorded parts win over decomposing, because the matrix alone cannot give them back: a scale of
// (-1, 1, 1) with rotation 0 would read as (1, -1, 1) with rotation pi.
AcGeScale3d AcDbBlockReference::scaleFactors() const {
  return m_HasParts ? m_PartScale : Decompose(m_Transform).scale;
}

// Sets the matrix and the recorded parts together so that they describe the same placement. Code
// that changes the matrix's axes by another route must clear m_HasParts, as setBlockTransform
// does.
void AcDbBlockReference::setTransformFrom(const AcGePoint3d& position, const AcGeVector3d& normal, double rotation,
                                          const AcGeScale3d& scale) {
  m_Transform = Compose(position, normal, rotation, scale);
  m_HasParts = true;
  m_PartNormal = normal.normal();
  m_PartRotation = rotation;
  m_PartScale = scale;
}

Acad::ErrorStatus AcDbBlockReference::setScaleFactors(const AcGeScale3d& scale) {
  // Negative factors are allowed and mirror the block; a zero would flatten it.
  if (scale.sx == 0.0 || scale.sy == 0.0 || scale.sz == 0.0) return Acad::eInvalidInput;
  setTransformFrom(position(), normal(), rotation(), scale);
  return Acad::eOk;
}

double AcDbBlockReference::rotation() const { return m_HasParts ? m_PartRotation : Decompose(m_Transform).rotation; }

Acad::ErrorStatus AcDbBlockReference::setRotation(double angle) {
  if (!std::isfinite(angle)) return Acad::eInvalidInput;
  // The other parts are read back through their getters and the matrix is rebuilt. For a reference
  // placed by setBlockTransform this turns the matrix into recorded parts, and skew in it is not
  // carried over.
  setTransformFrom(position(), normal(), angle, scaleFactors());
  return Acad::eOk;
}

AcGeVector3d AcDbBlockReference::normal() const { return m_HasParts ? m_PartNormal : Decompose(m_Transform).normal; }

Acad::ErrorStatus AcDbBlockReference::setNormal(const AcGeVector3d& normal) {
  // Any length but zero will do, since setTransformFrom normalizes the vector.
  if (!arxdb::IsFinite(normal) || normal.isZeroLength()) return Acad::eInvalidInput;
  setTransformFrom(position(), normal, rotation(), scaleFactors());
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::setBlockTransform(const AcGeMatrix3d& xform) {
  if (xform.isSingular()) return Acad::eInvalidInput;
  m_Transform = xform;
  // The matrix may hold skew that parts cannot express, so it is kept as given and the getters
  // decompose it on demand.
  m_HasParts = false;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::explodeGeometry(AcDbVoidPtrArray& entitySet) const {
  return CopyBlockEntities(m_Block, m_Transform, entitySet);
}

Acad::ErrorStatus AcDbBlockReference::explode(AcDbVoidPtrArray& entitySet) const {
  // The caller's list may already hold entities; only those appended from here on take the
  // reference's properties.
  int first = entitySet.length();
  Acad::ErrorStatus es = explodeGeometry(entitySet);
  if (es != Acad::eOk) return es;
  for (int i = first; i < entitySet.length(); ++i) {
    AcDbEntity* piece = static_cast<AcDbEntity*>(entitySet[i]);
    // Pieces on layer 0 take the reference's layer, pieces coloured by block take its colour, and
    // an invisible reference hides its pieces. Otherwise a piece keeps what it had in the block.
    if (OnLayerZero(piece) && !layerId().isNull()) piece->setLayer(layerId(), true, true);
    if (piece->color().isByBlock()) piece->setColor(color());
    if (visibility() == AcDb::kInvisible) piece->setVisibility(AcDb::kInvisible);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::explodeToOwnerSpace() const {
  AcDbImpl* impl = AcDbImpl::of(this);
  // The pieces go into the reference's owner, so the reference has to be in a database. It stays
  // there itself; erasing it is left to the caller.
  if (!impl) return Acad::eNotInDatabase;
  AcDbVoidPtrArray pieces;
  Acad::ErrorStatus es = explode(pieces);
  if (es != Acad::eOk) return es;
  AppendToRecord(impl, ownerId(), pieces, nullptr);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::transformBy(const AcGeMatrix3d& xform) {
  // Multiplying a flattened matrix directly would give a singular result and lose the direction of
  // the zero axis. Only the recorded parts still know it.
  if (m_HasParts && m_Transform.isSingular()) {
    // Moved as the same reference without its zero factors, which it keeps.
    const AcGeScale3d flat = m_PartScale;
    const AcGeScale3d unit(flat.sx == 0.0 ? 1.0 : flat.sx, flat.sy == 0.0 ? 1.0 : flat.sy,
                           flat.sz == 0.0 ? 1.0 : flat.sz);
    AcGeMatrix3d m = xform * Compose(position(), m_PartNormal, m_PartRotation, unit);
    if (m.isSingular()) return Acad::eInvalidInput;
    const Decomposed d = Decompose(m);
    setTransformFrom(AcGePoint3d::kOrigin + m.translation(), d.normal, d.rotation,
                     AcGeScale3d(flat.sx == 0.0 ? 0.0 : d.scale.sx, flat.sy == 0.0 ? 0.0 : d.scale.sy,
                                 flat.sz == 0.0 ? 0.0 : d.scale.sz));
    return Acad::eOk;
  }
  // The new transform stands on the left: it acts in the owner's space, after the reference's own
  // placement.
  AcGeMatrix3d m = xform * m_Transform;
  if (m.isSingular()) return Acad::eInvalidInput;
  m_Transform = m;
  // The recorded parts describe the old matrix, and the new one may be skewed, so later reads
  // decompose it.
  m_HasParts = false;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::getGeomExtents(AcDbExtents& extents) const {
  AcDbVoidPtrArray pieces;
  extents = AcDbExtents();
  // The step lives until the function returns, so the block stays on the walk path while its
  // pieces are measured. A block met again inside itself is refused there, which ends the
  // recursion.
  arxdb::BlockWalkStep step(m_Block);
  if (step.entered()) {
    explodeGeometry(pieces);
    arxdb::ConsumePieceExtents(pieces, extents);
  }
  // An empty, flattened or refused block still has an extent: its insertion point.
  if (extents.isEmpty()) extents.addPoint(position());
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const {
  // The answer concerns the reference's own plane; the block's contents are not examined.
  planarity = AcDb::kPlanar;
  plane = AcGePlane(position(), normal());
  return Acad::eOk;
}

// ---- multiple inserts ----

AcDbMInsertBlock::AcDbMInsertBlock(const AcGePoint3d& position, AcDbObjectId blockTableRecord, Adesk::UInt16 columns,
                                   Adesk::UInt16 rows, double columnSpacing, double rowSpacing)
    : AcDbBlockReference(position, blockTableRecord), m_Columns(std::max<Adesk::UInt16>(columns, 1)),
      m_Rows(std::max<Adesk::UInt16>(rows, 1)), m_ColumnSpacing(columnSpacing), m_RowSpacing(rowSpacing) {}

Acad::ErrorStatus AcDbMInsertBlock::setColumns(Adesk::UInt16 columns) {
  // A grid has at least one column. The constructor raises 0 to 1, while the setter refuses it and
  // keeps the old count.
  if (columns < 1) return Acad::eInvalidInput;
  m_Columns = columns;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMInsertBlock::setRows(Adesk::UInt16 rows) {
  if (rows < 1) return Acad::eInvalidInput;
  m_Rows = rows;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMInsertBlock::setColumnSpacing(double spacing) {
  // Negative spacing lays the columns out in the opposite direction, and zero stacks them.
  m_ColumnSpacing = spacing;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMInsertBlock::setRowSpacing(double spacing) {
  m_RowSpacing = spacing;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMInsertBlock::explodeGeometry(AcDbVoidPtrArray& entitySet) const {
  Decomposed d = Decompose(blockTransform());
  AcGeVector3d x, y;
  arxdb::PlaneAxes(d.normal, x, y);
  // The grid follows the rotated axes of the reference: at 90 degrees in the XY plane, columns
  // advance along world Y and rows along negative X.
  AcGeVector3d dx = x * std::cos(d.rotation) + y * std::sin(d.rotation);
  AcGeVector3d dy = d.normal.crossProduct(dx);
  for (int r = 0; r < m_Rows; ++r) {
    for (int c = 0; c < m_Columns; ++c) {
      // The offset is applied after the block transform, so spacing is not multiplied by the
      // scale: with scale 2 and spacing 10, columns start at 0, 10 and 20.
      AcGeVector3d offset = dx * (c * m_ColumnSpacing) + dy * (r * m_RowSpacing);
      Acad::ErrorStatus es =
          CopyBlockEntities(blockTableRecord(), AcGeMatrix3d::translation(offset) * blockTransform(), entitySet);
      if (es != Acad::eOk) return es;
    }
  }
  return Acad::eOk;
}

// ---- table styles ----

Acad::ErrorStatus AcDbTableStyle::setName(const ACHAR* name) {
  if (!name || !*name) return Acad::eInvalidInput;
  m_Name = name;
  return Acad::eOk;
}

// Any type other than title or header gets the data height.
double AcDbTableStyle::textHeight(AcDb::RowType rowType) const {
  if (rowType == AcDb::kTitleRow) return m_TitleHeight;
  if (rowType == AcDb::kHeaderRow) return m_HeaderHeight;
  return m_DataHeight;
}

Acad::ErrorStatus AcDbTableStyle::setTextHeight(double height, int rowTypes) {
  // Written as a negated test so that NaN is refused as well.
  if (!(height > 0.0)) return Acad::eInvalidInput;
  // rowTypes is a bit mask: title and data combined set both heights and leave the header's alone.
  if (rowTypes & AcDb::kTitleRow) m_TitleHeight = height;
  if (rowTypes & AcDb::kHeaderRow) m_HeaderHeight = height;
  if (rowTypes & AcDb::kDataRow) m_DataHeight = height;
  return Acad::eOk;
}

// One text style serves every row type, so the second argument is ignored.
Acad::ErrorStatus AcDbTableStyle::setTextStyle(AcDbObjectId styleId, int) {
  m_TextStyle = styleId;
  return Acad::eOk;
}

// ---- tables ----

namespace {
// Width of columns that setSize adds.
constexpr double kDefaultColumnWidth = 2.5;
// Gap between a border and its text. generateLayout counts it twice, above and below.
constexpr double kCellMargin = 0.06;
}  // namespace

AcDbTable::AcDbTable() { m_TableStyle = arxdb::WorkingDatabase()->tablestyle(); }

Acad::ErrorStatus AcDbTable::setTableStyle(AcDbObjectId styleId) {
  // A null id is accepted; text heights then come from the fallbacks in styleTextHeight.
  if (!styleId.isNull() && !AcDbTableStyle::cast(AcDbImpl::peek(styleId))) return Acad::eInvalidInput;
  m_TableStyle = styleId;
  return Acad::eOk;
}

// Cells lie row by row in one vector: with 4 columns, row 2 column 1 is index 9. Out of range
// gives null. setSize replaces the vector, so a cell pointer must not be kept across it.
AcDbTable::Cell* AcDbTable::cellAt(int row, int column) {
  if (row < 0 || row >= m_Rows || column < 0 || column >= m_Columns) return nullptr;
  return &m_Cells[static_cast<size_t>(row * m_Columns + column)];
}

const AcDbTable::Cell* AcDbTable::cellAt(int row, int column) const {
  return const_cast<AcDbTable*>(this)->cellAt(row, column);
}

// The row type depends on position alone: first title, second header, the rest data.
// styleTextHeight uses the same split.
std::wstring AcDbTable::defaultCellStyle(int row) const {
  return row == 0 ? L"_TITLE" : row == 1 ? L"_HEADER" : L"_DATA";
}

double AcDbTable::styleTextHeight(int row) const {
  AcDb::RowType type = row == 0 ? AcDb::kTitleRow : row == 1 ? AcDb::kHeaderRow : AcDb::kDataRow;
  if (const AcDbTableStyle* style = AcDbTableStyle::cast(AcDbImpl::peek(m_TableStyle))) return style->textHeight(type);
  return type == AcDb::kTitleRow ? 0.25 : 0.18;
}

Acad::ErrorStatus AcDbTable::setSize(int rows, int columns) {
  if (rows < 1 || columns < 1) return Acad::eInvalidInput;
  std::vector<Cell> cells(static_cast<size_t>(rows * columns));
  for (int r = 0; r < std::min(rows, m_Rows); ++r)
    for (int c = 0; c < std::min(columns, m_Columns); ++c) {
      Cell cell = m_Cells[static_cast<size_t>(r * m_Columns + c)];
      // Merges are dropped because mergedInto is an index that depends on the column count: 5
      // means row 1 column 1 with 4 columns, but row 1 column 2 with 3.
      cell.mergeRows = 1;
      cell.mergeColumns = 1;
      cell.mergedInto = -1;
      // Reads use the old column count and writes the new one, so m_Columns may change only after
      // this loop.
      cells[static_cast<size_t>(r * columns + c)] = cell;
    }
  m_Cells.swap(cells);
  m_ColumnWidths.resize(static_cast<size_t>(columns), kDefaultColumnWidth);
  // New rows start at height 0 and generateLayout raises them to fit their text, so it must run
  // after the counts are set.
  m_RowHeights.resize(static_cast<size_t>(rows), 0.0);
  m_Rows = rows;
  m_Columns = columns;
  generateLayout();
  return Acad::eOk;
}

AcString AcDbTable::textString(int row, int column) const {
  // A negative column reads the row's first cell, the counterpart of setting a whole row with -1.
  const Cell* cell = cellAt(row, column < 0 ? 0 : column);
  return cell ? AcString(cell->text) : AcString();
}

// Applies f to the cell, or to every cell of the row for column -1.
template <typename F>
static Acad::ErrorStatus ForCells(int row, int column, int rows, int columns, F f) {
  // Indexes are checked before f runs, so the callbacks can use cellAt without a null test.
  if (row < 0 || row >= rows || column < -1 || column >= columns) return Acad::eInvalidIndex;
  if (column >= 0) {
    f(row, column);
  } else {
    for (int c = 0; c < columns; ++c) f(row, c);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbTable::setTextString(int row, int column, const ACHAR* text) {
  return ForCells(row, column, m_Rows, m_Columns, [&](int r, int c) { cellAt(r, c)->text = text ? text : L""; });
}

AcDbObjectId AcDbTable::textStyle(int row, int column) const {
  const Cell* cell = cellAt(row, column < 0 ? 0 : column);
  // The first style set wins: the cell's, then the table style's, then the database's current one.
  // A table outside a database asks the working database.
  if (cell && !cell->textStyle.isNull()) return cell->textStyle;
  if (const AcDbTableStyle* style = AcDbTableStyle::cast(AcDbImpl::peek(m_TableStyle)))
    if (!style->textStyle().isNull()) return style->textStyle();
  return (database() ? database() : arxdb::WorkingDatabase())->textstyle();
}

Acad::ErrorStatus AcDbTable::setTextStyle(int row, int column, AcDbObjectId styleId) {
  return ForCells(row, column, m_Rows, m_Columns, [&](int r, int c) { cellAt(r, c)->textStyle = styleId; });
}

double AcDbTable::textHeight(int row, int column) const {
  const Cell* cell = cellAt(row, column < 0 ? 0 : column);
  if (!cell) return 0.0;
  // A cell height that is not positive means none was set, so the row's style height applies.
  return cell->textHeight > 0.0 ? cell->textHeight : styleTextHeight(row);
}

Acad::ErrorStatus AcDbTable::setTextHeight(int row, int column, double height) {
  if (!(height > 0.0) || !std::isfinite(height)) return Acad::eInvalidInput;
  return ForCells(row, column, m_Rows, m_Columns, [&](int r, int c) { cellAt(r, c)->textHeight = height; });
}

AcDb::CellAlignment AcDbTable::alignment(int row, int column) const {
  const Cell* cell = cellAt(row, column < 0 ? 0 : column);
  return cell ? cell->alignment : AcDb::kTopLeft;
}

Acad::ErrorStatus AcDbTable::setAlignment(int row, int column, AcDb::CellAlignment alignment) {
  // The bounds also protect explodeGeometry, which computes the text's place from the numeric
  // value.
  if (alignment < AcDb::kTopLeft || alignment > AcDb::kBottomRight) return Acad::eInvalidInput;
  return ForCells(row, column, m_Rows, m_Columns, [&](int r, int c) { cellAt(r, c)->alignment = alignment; });
}

AcString AcDbTable::cellStyle(int row, int column) const {
  const Cell* cell = cellAt(row, column < 0 ? 0 : column);
  if (!cell) return AcString();
  return AcString(cell->cellStyle.empty() ? defaultCellStyle(row) : cell->cellStyle);
}

Acad::ErrorStatus AcDbTable::setCellStyle(int row, int column, const ACHAR* cellStyle) {
  // An empty name is refused because, stored in a cell, it stands for the row's default style.
  if (!cellStyle || !*cellStyle) return Acad::eInvalidInput;
  return ForCells(row, column, m_Rows, m_Columns, [&](int r, int c) { cellAt(r, c)->cellStyle = cellStyle; });
}

double AcDbTable::columnWidth(int column) const {
  return column >= 0 && column < m_Columns ? m_ColumnWidths[static_cast<size_t>(column)] : 0.0;
}

Acad::ErrorStatus AcDbTable::setColumnWidth(int column, double width) {
  if (column < 0 || column >= m_Columns) return Acad::eInvalidIndex;
  if (!(width > 0.0) || !std::isfinite(width)) return Acad::eInvalidInput;
  m_ColumnWidths[static_cast<size_t>(column)] = width;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbTable::setColumnWidth(double width) {
  for (int c = 0; c < m_Columns; ++c) {
    // An unusable width already fails at the first column, so none is changed.
    Acad::ErrorStatus es = setColumnWidth(c, width);
    if (es != Acad::eOk) return es;
  }
  return Acad::eOk;
}

double AcDbTable::rowHeight(int row) const {
  return row >= 0 && row < m_Rows ? m_RowHeights[static_cast<size_t>(row)] : 0.0;
}

Acad::ErrorStatus AcDbTable::setRowHeight(int row, double height) {
  if (row < 0 || row >= m_Rows) return Acad::eInvalidIndex;
  if (!(height > 0.0) || !std::isfinite(height)) return Acad::eInvalidInput;
  // The height may be less than the text needs; the next generateLayout raises it again.
  m_RowHeights[static_cast<size_t>(row)] = height;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbTable::setRowHeight(double height) {
  for (int r = 0; r < m_Rows; ++r) {
    Acad::ErrorStatus es = setRowHeight(r, height);
    if (es != Acad::eOk) return es;
  }
  return Acad::eOk;
}

double AcDbTable::width() const {
  double w = 0.0;
  for (double c : m_ColumnWidths) w += c;
  return w;
}

double AcDbTable::height() const {
  double h = 0.0;
  for (double r : m_RowHeights) h += r;
  return h;
}

Acad::ErrorStatus AcDbTable::mergeCells(int minRow, int maxRow, int minColumn, int maxColumn) {
  if (minRow < 0 || maxRow >= m_Rows || minColumn < 0 || maxColumn >= m_Columns || minRow > maxRow ||
      minColumn > maxColumn)
    return Acad::eInvalidIndex;
  for (int r = minRow; r <= maxRow; ++r)
    for (int c = minColumn; c <= maxColumn; ++c) {
      const Cell* cell = cellAt(r, c);
      // The whole range is tested before anything is written, so a range touching an existing
      // merge fails without changes.
      if (cell->mergedInto >= 0 || cell->mergeRows > 1 || cell->mergeColumns > 1) return Acad::eInvalidInput;
    }
  // The top left cell holds the size and the others point to it. With 4 columns, merging rows 1-2
  // and columns 1-2 gives top 5: cells 6, 9 and 10 point to 5, which records 2 by 2. The covered
  // cells keep their text, though it is not drawn.
  int top = minRow * m_Columns + minColumn;
  for (int r = minRow; r <= maxRow; ++r)
    for (int c = minColumn; c <= maxColumn; ++c)
      if (r != minRow || c != minColumn) cellAt(r, c)->mergedInto = top;
  cellAt(minRow, minColumn)->mergeRows = maxRow - minRow + 1;
  cellAt(minRow, minColumn)->mergeColumns = maxColumn - minColumn + 1;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbTable::unmergeCells(int minRow, int maxRow, int minColumn, int maxColumn) {
  if (minRow < 0 || maxRow >= m_Rows || minColumn < 0 || maxColumn >= m_Columns) return Acad::eInvalidIndex;
  for (int r = minRow; r <= maxRow; ++r)
    for (int c = minColumn; c <= maxColumn; ++c) {
      Cell* cell = cellAt(r, c);
      cell->mergedInto = -1;
      cell->mergeRows = cell->mergeColumns = 1;
    }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbTable::enableMergeAll(int row, int column, bool enable) {
  if (row < 0 || row >= m_Rows || column < -1 || column >= m_Columns) return Acad::eInvalidIndex;
  int first = column < 0 ? 0 : column;
  int last = column < 0 ? m_Columns - 1 : column;
  // Old merges are cleared first, since mergeCells refuses cells that are already merged.
  unmergeCells(row, row, first, last);
  return enable ? mergeCells(row, row, first, last) : Acad::eOk;
}

bool AcDbTable::isMergeAllEnabled(int row, int column) const {
  int minColumn, maxColumn;
  // The column limits are written only when the cell is merged, so they may be read only after
  // that test succeeds.
  return isMergedCell(row, column < 0 ? 0 : column, nullptr, nullptr, &minColumn, &maxColumn) &&
         (column >= 0 || (minColumn == 0 && maxColumn == m_Columns - 1));
}

bool AcDbTable::isMergedCell(int row, int column, int* minRow, int* maxRow, int* minColumn, int* maxColumn) const {
  const Cell* cell = cellAt(row, column);
  if (!cell) return false;
  // Works from any cell of a merge by going to its top left cell. With 4 columns, cell 10 merged
  // into 5 leads to row 1 column 1, and a 2 by 2 size gives rows 1-2 and columns 1-2. The outputs
  // are left alone when the result is false, and null ones are skipped.
  int top = cell->mergedInto >= 0 ? cell->mergedInto : row * m_Columns + column;
  const Cell& topCell = m_Cells[static_cast<size_t>(top)];
  if (topCell.mergeRows == 1 && topCell.mergeColumns == 1) return false;
  int r0 = top / m_Columns, c0 = top % m_Columns;
  if (minRow) *minRow = r0;
  if (maxRow) *maxRow = r0 + topCell.mergeRows - 1;
  if (minColumn) *minColumn = c0;
  if (maxColumn) *maxColumn = c0 + topCell.mergeColumns - 1;
  return true;
}

Acad::ErrorStatus AcDbTable::generateLayout() {
  for (int r = 0; r < m_Rows; ++r) {
    double need = 0.0;
    // Room for one line of the tallest text plus both margins: height 0.18 needs 0.30. The length
    // of the text is not considered.
    for (int c = 0; c < m_Columns; ++c) need = std::max(need, textHeight(r, c) + 2.0 * kCellMargin);
    double& h = m_RowHeights[static_cast<size_t>(r)];
    // Rows only grow here, so a larger height set by hand survives.
    h = std::max(h, need);
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbTable::recomputeTableBlock(bool) { return generateLayout(); }

Acad::ErrorStatus AcDbTable::explodeGeometry(AcDbVoidPtrArray& entitySet) const {
  // Grid lines in table coordinates, with the origin at the top left and rows running down: widths
  // 2.5 and 2.5 give x at 0, 2.5 and 5. There is one more line than there are columns or rows.
  std::vector<double> xs(1, 0.0), ys(1, 0.0);
  for (double w : m_ColumnWidths) xs.push_back(xs.back() + w);
  for (double h : m_RowHeights) ys.push_back(ys.back() - h);
  auto sameMerge = [&](int r1, int c1, int r2, int c2) {
    int a0, a1, b0, b1, p0, p1, q0, q1;
    if (!isMergedCell(r1, c1, &a0, &a1, &b0, &b1) || !isMergedCell(r2, c2, &p0, &p1, &q0, &q1)) return false;
    // Two merges are the same when their top left cells agree, as merges do not overlap.
    return a0 == p0 && b0 == q0;
  };
  const AcGeMatrix3d& m = blockTransform();
  auto addLine = [&](double x0, double y0, double x1, double y1) {
    auto* line = new AcDbLine(AcGePoint3d(x0, y0, 0).transformBy(m), AcGePoint3d(x1, y1, 0).transformBy(m));
    arxdb::InheritProperties(this, line);
    entitySet.append(line);
  };
  for (int i = 0; i <= m_Rows; ++i)
    for (int c = 0; c < m_Columns; ++c)
      if (i == 0 || i == m_Rows || !sameMerge(i - 1, c, i, c)) addLine(xs[c], ys[i], xs[c + 1], ys[i]);
  for (int j = 0; j <= m_Columns; ++j)
    for (int r = 0; r < m_Rows; ++r)
      if (j == 0 || j == m_Columns || !sameMerge(r, j - 1, r, j)) addLine(xs[j], ys[r], xs[j], ys[r + 1]);
  for (int r = 0; r < m_Rows; ++r) {
    for (int c = 0; c < m_Columns; ++c) {
      const Cell* cell = cellAt(r, c);
      // Covered cells are skipped; the top left cell speaks for the whole merge.
      if (cell->mergedInto >= 0 || cell->text.empty()) continue;
      double x0 = xs[c], x1 = xs[c + cell->mergeColumns], y0 = ys[r], y1 = ys[r + cell->mergeRows];
      // Alignments count from 1, left to right and then down: value 6 gives column 2, row 1, so
      // the text sits at the right margin at mid height.
      int column = (cell->alignment - 1) % 3, row = (cell->alignment - 1) / 3;
      double x = column == 0 ? x0 + kCellMargin : column == 1 ? 0.5 * (x0 + x1) : x1 - kCellMargin;
      double y = row == 0 ? y0 - kCellMargin : row == 1 ? 0.5 * (y0 + y1) : y1 + kCellMargin;
      auto* text = new AcDbMText;
      text->setContents(cell->text.c_str());
      text->setTextHeight(textHeight(r, c));
      text->setTextStyle(textStyle(r, c));
      // The cast relies on both enumerations numbering their nine positions alike.
      text->setAttachment(static_cast<AcDbMText::AttachmentPoint>(cell->alignment));
      text->setLocation(AcGePoint3d(x, y, 0));
      // The text is placed in table coordinates first, so the transform carries position,
      // direction and size together.
      text->transformBy(m);
      arxdb::InheritProperties(this, text);
      entitySet.append(text);
    }
  }
  return Acad::eOk;
}

// ---- associative arrays ----

bool AcDbAssocArrayActionBody::isAssociativeArray(const AcDbEntity* entity) {
  const AcDbBlockReference* reference = AcDbBlockReference::cast(entity);
  // An associative array is an ordinary block reference with a flag; a null entity gives false.
  return reference && reference->m_IsAssocArray;
}

Acad::ErrorStatus AcDbAssocArrayActionBody::explode(AcDbEntity* entity, AcDbObjectIdArray& newIds) {
  AcDbBlockReference* array = AcDbBlockReference::cast(entity);
  AcDbImpl* impl = AcDbImpl::of(entity);
  if (!array || !array->m_IsAssocArray || !impl) return Acad::eInvalidInput;
  AcDbVoidPtrArray items;
  // Opens one level only: the results are the item references, not what their blocks contain. The
  // array itself is not removed.
  Acad::ErrorStatus es = array->explode(items);
  if (es != Acad::eOk) return es;
  AppendToRecord(impl, array->ownerId(), items, &newIds);
  return Acad::eOk;
}

namespace arxsim {

// Builds an anonymous block with one reference to itemBlock per transform, then places that block
// once in owner as the flagged array.
Acad::ErrorStatus CreateAssociativeArray(AcDbObjectId owner, AcDbObjectId itemBlock,
                                         const std::vector<AcGeMatrix3d>& itemTransforms, AcDbObjectId& arrayId) {
  // Cleared first so that a failed call leaves a null id.
  arrayId.setNull();
  AcDbDatabase* db = owner.database();
  if (!db || !AcDbBlockTableRecord::cast(AcDbImpl::peek(owner)) ||
      !AcDbBlockTableRecord::cast(AcDbImpl::peek(itemBlock)) || itemBlock.database() != db)
    return Acad::eInvalidInput;
  AcDbImpl* impl = db->impl();
  std::lock_guard<std::recursive_mutex> lock(impl->mutex);
  AcDbBlockTable* table = AcDbBlockTable::cast(AcDbImpl::peek(db->blockTableId()));
  auto* block = new AcDbBlockTableRecord;
  std::wstring name;
  do {
    // The counter moves on until the name is free: from 0 it tries *U1, then *U2.
    name = L"*U" + std::to_wstring(++impl->anonymousBlocks);
  } while (table->has(name.c_str()));
  block->setName(name.c_str());
  // The record has to be in the database before items are appended, because AppendToRecord deletes
  // pieces whose record it cannot find.
  AcDbObjectId blockId = impl->addClosed(block, db->blockTableId());
  AcDbImpl::appendRecord(table, blockId);
  AcDbVoidPtrArray items;
  for (const AcGeMatrix3d& m : itemTransforms) {
    auto* item = new AcDbBlockReference(AcGePoint3d::kOrigin, itemBlock);
    item->setDatabaseDefaults(db);
    item->setColorIndex(0);  // the items take the array's colour
    // A singular transform is refused. That item is not in the list yet, so it is deleted here,
    // and the array has one item fewer.
    if (item->setBlockTransform(m) != Acad::eOk) {
      delete item;
      continue;
    }
    items.append(item);
  }
  AppendToRecord(impl, blockId, items, nullptr);
  auto* array = new AcDbBlockReference(AcGePoint3d::kOrigin, blockId);
  AcDbImpl::setAssocArray(array, true);
  AcDbVoidPtrArray arrays;
  arrays.append(array);
  AcDbObjectIdArray ids;
  AppendToRecord(impl, owner, arrays, &ids);
  // Exactly one reference was appended, so the first id is the array.
  arrayId = ids.first();
  return Acad::eOk;
}

}  // namespace arxsim

namespace arxdb {

namespace {

// The blocks the calling thread's walk is inside, outermost first.
std::vector<AcDbObjectId>& WalkPath() {
  // Each thread has its own path, so walks on different threads do not see each other's blocks.
  thread_local std::vector<AcDbObjectId> path;
  return path;
}

}  // namespace

BlockWalkStep::BlockWalkStep(const AcDbObjectId& block) {
  // A null block has nothing to descend into; it counts as entered but is not put on the path.
  if (block.isNull()) {
    m_Entered = true;
    return;
  }
  std::vector<AcDbObjectId>& path = WalkPath();
  // A block is refused when the path is full or already holds it. If A contains B and B contains
  // A, the path is A, B when A comes up again, and the step is not entered.
  if (path.size() >= static_cast<size_t>(kMaxBlockNesting)) return;
  for (const AcDbObjectId& outer : path)
    if (outer == block) return;
  path.push_back(block);
  m_Entered = m_Pushed = true;
}

BlockWalkStep::~BlockWalkStep() {
  // Only a step that pushed may pop, or a refused one would remove its parent's entry. Steps must
  // end in reverse order of their start, as local variables do.
  if (m_Pushed) WalkPath().pop_back();
}

}  // namespace arxdb
