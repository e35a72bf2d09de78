// The other entities: points, meshes, text, hatches, block references and
// tables, and the composites that are read by exploding them (regions, multilines,
// MPolygons, associative arrays).
#pragma once

#include <arx/db_curves.h>

#include <array>
#include <string>
#include <vector>

#ifndef ARX_ACSTRING_DEFINED
#define ARX_ACSTRING_DEFINED
// A wide string value, as some cell and name queries return it.
class AcString {
 public:
  AcString() = default;
  AcString(const ACHAR* text) : m_Text(text ? text : L"") {}
  AcString(const std::wstring& text) : m_Text(text) {}
  const ACHAR* kACharPtr() const { return m_Text.c_str(); }
  const ACHAR* constPtr() const { return m_Text.c_str(); }
  operator const ACHAR*() const { return m_Text.c_str(); }
  bool isEmpty() const { return m_Text.empty(); }
  int length() const { return static_cast<int>(m_Text.size()); }
  bool operator==(const AcString& other) const { return m_Text == other.m_Text; }
  bool operator!=(const AcString& other) const { return m_Text != other.m_Text; }

 private:
  std::wstring m_Text;
};
#endif

class AcDbPoint : public AcDbEntity {
  ARX_DECLARE_DB_CLASS(AcDbPoint)
 public:
  AcDbPoint() = default;
  explicit AcDbPoint(const AcGePoint3d& position) : m_Position(position) {}
  AcGePoint3d position() const { return m_Position; }
  Acad::ErrorStatus setPosition(const AcGePoint3d& position);
  AcGeVector3d normal() const { return m_Normal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& normal);
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const override;

 private:
  AcGePoint3d m_Position;
  AcGeVector3d m_Normal{0.0, 0.0, 1.0};
};

// A mesh of faces over shared vertices. Each face names up to four
// vertices by their number from 1 (0: no vertex; a negative number: the
// edge that starts there is not drawn). Not a curve: it explodes into the
// lines of its drawn edges.
class AcDbPolyFaceMesh : public AcDbEntity {
  ARX_DECLARE_DB_CLASS(AcDbPolyFaceMesh)
 public:
  AcDbPolyFaceMesh() = default;
  Adesk::Int16 numVertices() const { return static_cast<Adesk::Int16>(m_Vertices.length()); }
  Adesk::Int16 numFaces() const { return static_cast<Adesk::Int16>(m_Faces.size()); }

  // The stand-in's own access.
  Acad::ErrorStatus appendVertex(const AcGePoint3d& position);
  Acad::ErrorStatus appendFaceRecord(Adesk::Int16 i1, Adesk::Int16 i2, Adesk::Int16 i3, Adesk::Int16 i4);
  AcGePoint3d vertexAt(int index) const { return m_Vertices[index]; }
  void getFaceAt(int index, Adesk::Int16 corners[4]) const;

  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

 private:
  AcGePoint3dArray m_Vertices;
  std::vector<std::array<Adesk::Int16, 4>> m_Faces;
};

// A grid of M by N vertices (M rows of N), open or closed in either
// direction, optionally marked for a smoothed surface (the type and the
// surface densities are kept; the grid is drawn as given). Not a curve: it
// explodes into the lines of the grid.
class AcDbPolygonMesh : public AcDbEntity {
  ARX_DECLARE_DB_CLASS(AcDbPolygonMesh)
 public:
  AcDbPolygonMesh() = default;
  AcDbPolygonMesh(AcDb::PolyMeshType type, Adesk::Int16 mSize, Adesk::Int16 nSize, const AcGePoint3dArray& vertices,
                  bool mClosed = false, bool nClosed = false);
  AcDb::PolyMeshType polyMeshType() const { return m_Type; }
  Adesk::Int16 mSize() const { return m_M; }
  Adesk::Int16 nSize() const { return m_N; }
  bool isMClosed() const { return m_MClosed; }
  bool isNClosed() const { return m_NClosed; }
  Adesk::Int16 mSurfaceDensity() const { return m_MDensity; }
  Adesk::Int16 nSurfaceDensity() const { return m_NDensity; }
  Acad::ErrorStatus setMSurfaceDensity(Adesk::Int16 density);
  Acad::ErrorStatus setNSurfaceDensity(Adesk::Int16 density);

  // The stand-in's own access: the vertices row by row.
  int numVertices() const { return m_Vertices.length(); }
  AcGePoint3d vertexAt(int index) const { return m_Vertices[index]; }

  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;

 private:
  AcDb::PolyMeshType m_Type = AcDb::kSimpleMesh;
  Adesk::Int16 m_M = 0, m_N = 0;
  Adesk::Int16 m_MDensity = 0, m_NDensity = 0;
  bool m_MClosed = false, m_NClosed = false;
  AcGePoint3dArray m_Vertices;
};

// Text extents come from a fixed font metric: every character is 0.6 times
// the height wide (times the width factor), a line of multi-line text is
// one height high and lines are 5/3 of the height apart.
constexpr double kArxCharWidthFactor = 0.6;
constexpr double kArxLineSpacingFactor = 5.0 / 3.0;

class AcDbText : public AcDbEntity {
  ARX_DECLARE_DB_CLASS(AcDbText)
 public:
  AcDbText() = default;
  AcDbText(const AcGePoint3d& position, const ACHAR* text, AcDbObjectId style = AcDbObjectId::kNull,
           double height = 0.0, double rotation = 0.0);

  // The insertion point on the base line, at the left end of the text.
  AcGePoint3d position() const { return m_Position; }
  Acad::ErrorStatus setPosition(const AcGePoint3d& position);
  AcGePoint3d alignmentPoint() const { return m_Alignment; }
  Acad::ErrorStatus setAlignmentPoint(const AcGePoint3d& point);
  // A copy for the caller to free (acutDelBuffer); textStringConst keeps it.
  ACHAR* textString() const;
  const ACHAR* textStringConst() const { return m_Text.c_str(); }
  Acad::ErrorStatus setTextString(const ACHAR* text);
  // The text as it is drawn: the control codes %%d, %%p and %%c become the
  // degree, plus-minus and diameter signs, %%% a percent sign, %%nnn the
  // character of that number; %%u and %%o (underline and overline
  // switches) show nothing. A single % is itself.
  std::wstring shownText() const;
  AcDbObjectId textStyle() const { return m_Style; }
  Acad::ErrorStatus setTextStyle(AcDbObjectId style);
  double height() const { return m_Height; }
  Acad::ErrorStatus setHeight(double height);
  double rotation() const { return m_Rotation; }
  Acad::ErrorStatus setRotation(double rotation);
  double widthFactor() const { return m_WidthFactor; }
  Acad::ErrorStatus setWidthFactor(double factor);
  double oblique() const { return m_Oblique; }
  Acad::ErrorStatus setOblique(double angle);
  AcDb::TextHorzMode horizontalMode() const { return m_HorzMode; }
  Acad::ErrorStatus setHorizontalMode(AcDb::TextHorzMode mode);
  AcDb::TextVertMode verticalMode() const { return m_VertMode; }
  Acad::ErrorStatus setVerticalMode(AcDb::TextVertMode mode);
  AcGeVector3d normal() const { return m_Normal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& normal);
  double thickness() const { return m_Thickness; }
  Acad::ErrorStatus setThickness(double thickness);

  // Moves position and alignment point and turns the rotation with the
  // matrix in the text's plane.
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  // The box from the insertion point: text length by height, rotated.
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const override;

 private:
  AcGePoint3d m_Position, m_Alignment;
  std::wstring m_Text;
  AcDbObjectId m_Style;
  double m_Height = 0.0;
  double m_Rotation = 0.0;
  double m_WidthFactor = 1.0;
  double m_Oblique = 0.0;
  AcDb::TextHorzMode m_HorzMode = AcDb::kTextLeft;
  AcDb::TextVertMode m_VertMode = AcDb::kTextBase;
  AcGeVector3d m_Normal{0.0, 0.0, 1.0};
  double m_Thickness = 0.0;
};

class AcDbMText : public AcDbEntity {
  ARX_DECLARE_DB_CLASS(AcDbMText)
 public:
  enum AttachmentPoint {
    kTopLeft = 1,
    kTopCenter = 2,
    kTopRight = 3,
    kMiddleLeft = 4,
    kMiddleCenter = 5,
    kMiddleRight = 6,
    kBottomLeft = 7,
    kBottomCenter = 8,
    kBottomRight = 9,
  };

  AcDbMText() = default;

  // The contents with their formatting codes; a copy for the caller to free.
  ACHAR* contents() const;
  const ACHAR* contentsConst() const { return m_Contents.c_str(); }
  Acad::ErrorStatus setContents(const ACHAR* contents);
  // The contents without formatting codes, paragraphs split at "\P".
  std::wstring text() const;
  AcGePoint3d location() const { return m_Location; }
  Acad::ErrorStatus setLocation(const AcGePoint3d& location);
  double textHeight() const { return m_Height; }
  Acad::ErrorStatus setTextHeight(double height);
  AcDbObjectId textStyle() const { return m_Style; }
  Acad::ErrorStatus setTextStyle(AcDbObjectId style);
  AttachmentPoint attachment() const { return m_Attachment; }
  Acad::ErrorStatus setAttachment(AttachmentPoint attachment);
  double rotation() const { return m_Rotation; }
  Acad::ErrorStatus setRotation(double rotation);
  AcGeVector3d normal() const { return m_Normal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& normal);
  // The text direction (the X axis of the text in the world).
  AcGeVector3d direction() const;
  Acad::ErrorStatus setDirection(const AcGeVector3d& direction);
  // The wrapping width; 0 for no wrapping.
  double width() const { return m_Width; }
  Acad::ErrorStatus setWidth(double width);
  // The size of the laid-out text from the fixed metric.
  double actualWidth() const;
  double actualHeight() const;

  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const override;

 private:
  std::wstring m_Contents;
  AcGePoint3d m_Location;
  double m_Height = 2.5;
  AcDbObjectId m_Style;
  AttachmentPoint m_Attachment = kTopLeft;
  double m_Rotation = 0.0;
  AcGeVector3d m_Normal{0.0, 0.0, 1.0};
  double m_Width = 0.0;
};

// A hatch with boundary loops given as polylines (points and bulges in the
// plane of its normal at its elevation).
class AcDbHatch : public AcDbEntity {
  ARX_DECLARE_DB_CLASS(AcDbHatch)
 public:
  enum HatchPatternType { kUserDefined = 0, kPreDefined = 1, kCustomDefined = 2 };
  enum HatchStyle { kNormal = 0, kOuter = 1, kIgnore = 2 };
  enum HatchLoopType {
    kDefault = 0,
    kExternal = 1,
    kPolyline = 2,
    kDerived = 4,
    kTextbox = 8,
    kOutermost = 0x10,
    kNotClosed = 0x20,
    kSelfIntersecting = 0x40,
    kTextIsland = 0x80,
    kDuplicate = 0x100,
  };

  AcDbHatch() = default;

  AcGeVector3d normal() const { return m_Normal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& normal);
  double elevation() const { return m_Elevation; }
  Acad::ErrorStatus setElevation(double elevation);
  bool associative() const { return m_Associative; }
  Acad::ErrorStatus setAssociative(bool associative);
  // "SOLID" is a fill; other names are line patterns the stand-in keeps by
  // name only. An empty name gives eInvalidInput.
  Acad::ErrorStatus setPattern(HatchPatternType type, const ACHAR* name);
  HatchPatternType patternType() const { return m_PatternType; }
  const ACHAR* patternName() const { return m_PatternName.c_str(); }
  bool isSolidFill() const;
  double patternAngle() const { return m_PatternAngle; }
  Acad::ErrorStatus setPatternAngle(double angle);
  double patternScale() const { return m_PatternScale; }
  Acad::ErrorStatus setPatternScale(double scale);
  HatchStyle hatchStyle() const { return m_Style; }
  Acad::ErrorStatus setHatchStyle(HatchStyle style);

  // A loop of vertices with one bulge per vertex (or none: all straight);
  // eInvalidInput for fewer than two vertices or a bulge count that is
  // neither 0 nor the vertex count.
  Acad::ErrorStatus appendLoop(Adesk::Int32 loopType, const AcGePoint2dArray& vertices,
                               const AcGeDoubleArray& bulges);
  int numLoops() const { return static_cast<int>(m_Loops.size()); }
  Adesk::Int32 loopTypeAt(int index) const;
  Acad::ErrorStatus getLoopAt(int index, Adesk::Int32& loopType, AcGePoint2dArray& vertices,
                              AcGeDoubleArray& bulges) const;
  Acad::ErrorStatus removeLoopAt(int index);
  // Computes the fill; eInvalidInput for a hatch without loops.
  Acad::ErrorStatus evaluateHatch(bool underEstimateNumLines = false);
  bool isEvaluated() const { return m_Evaluated; }
  // The net area: external loops minus the others.
  Acad::ErrorStatus getArea(double& area) const;

  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const override;

 private:
  struct Loop {
    Adesk::Int32 type = 0;
    AcGePoint2dArray vertices;
    AcGeDoubleArray bulges;
  };
  AcGeVector3d m_Normal{0.0, 0.0, 1.0};
  double m_Elevation = 0.0;
  bool m_Associative = false;
  HatchPatternType m_PatternType = kPreDefined;
  std::wstring m_PatternName;
  double m_PatternAngle = 0.0;
  double m_PatternScale = 1.0;
  HatchStyle m_Style = kNormal;
  std::vector<Loop> m_Loops;
  bool m_Evaluated = false;
};

// An insert of a block definition. Its transform maps the definition's
// coordinates into the owner's: position, then the plane of the normal,
// the rotation about the normal, and the scale factors. blockTransform()
// leaves out the definition's base point (origin); explode applies it.
class AcDbBlockReference : public AcDbEntity {
  ARX_DECLARE_DB_CLASS(AcDbBlockReference)
 public:
  AcDbBlockReference() = default;
  AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId blockTableRecord);

  AcDbObjectId blockTableRecord() const { return m_Block; }
  Acad::ErrorStatus setBlockTableRecord(AcDbObjectId blockTableRecord);
  AcGePoint3d position() const;
  Acad::ErrorStatus setPosition(const AcGePoint3d& position);
  // A drawing may hold a reference with a scale factor of 0: it keeps the
  // factors and the rotation it was given, and explodes into nothing.
  AcGeScale3d scaleFactors() const;
  // A zero factor gives eInvalidInput.
  Acad::ErrorStatus setScaleFactors(const AcGeScale3d& scale);
  double rotation() const;
  Acad::ErrorStatus setRotation(double angle);
  AcGeVector3d normal() const;
  Acad::ErrorStatus setNormal(const AcGeVector3d& normal);
  AcGeMatrix3d blockTransform() const { return m_Transform; }
  // A singular matrix gives eInvalidInput.
  Acad::ErrorStatus setBlockTransform(const AcGeMatrix3d& xform);

  // The block's entities, each moved by the reference's transform (circles
  // and arcs stay circles and arcs where the transform keeps their plane's
  // shapes, and become ellipses where it scales their plane unevenly). Entities on layer
  // "0" take the reference's layer, colours by block take its colour; an
  // invisible reference gives invisible pieces.
  Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const override;
  // Adds the exploded pieces to the block table record that owns the
  // reference; the reference stays. eNotInDatabase for a reference that is
  // not resident.
  Acad::ErrorStatus explodeToOwnerSpace() const;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const override;

 protected:
  // The pieces in the owner's coordinates before the layer and colour rule.
  virtual Acad::ErrorStatus explodeGeometry(AcDbVoidPtrArray& entitySet) const;
  void setTransformFrom(const AcGePoint3d& position, const AcGeVector3d& normal, double rotation,
                        const AcGeScale3d& scale);

 private:
  friend class AcDbAssocArrayActionBody;
  friend struct AcDbImpl;
  AcDbObjectId m_Block;
  AcGeMatrix3d m_Transform;
  bool m_IsAssocArray = false;
  // The normal, rotation and scale the transform was made of, as given
  // (a mirror may be a negative x or y factor; a flattening transform
  // cannot give its parts back), until the transform is set otherwise.
  bool m_HasParts = false;
  AcGeVector3d m_PartNormal{0.0, 0.0, 1.0};
  double m_PartRotation = 0.0;
  AcGeScale3d m_PartScale;
};

// A rectangular array of inserts; read as an entity of its own (not
// exploded by the reader).
class AcDbMInsertBlock : public AcDbBlockReference {
  ARX_DECLARE_DB_CLASS(AcDbMInsertBlock)
 public:
  AcDbMInsertBlock() = default;
  AcDbMInsertBlock(const AcGePoint3d& position, AcDbObjectId blockTableRecord, Adesk::UInt16 columns,
                   Adesk::UInt16 rows, double columnSpacing, double rowSpacing);
  Adesk::UInt16 columns() const { return m_Columns; }
  Acad::ErrorStatus setColumns(Adesk::UInt16 columns);
  Adesk::UInt16 rows() const { return m_Rows; }
  Acad::ErrorStatus setRows(Adesk::UInt16 rows);
  double columnSpacing() const { return m_ColumnSpacing; }
  Acad::ErrorStatus setColumnSpacing(double spacing);
  double rowSpacing() const { return m_RowSpacing; }
  Acad::ErrorStatus setRowSpacing(double spacing);

 protected:
  Acad::ErrorStatus explodeGeometry(AcDbVoidPtrArray& entitySet) const override;

 private:
  Adesk::UInt16 m_Columns = 1, m_Rows = 1;
  double m_ColumnSpacing = 0.0, m_RowSpacing = 0.0;
};

// A table style: text style and height per kind of row. Lives in the
// table style dictionary.
class AcDbTableStyle : public AcDbObject {
  ARX_DECLARE_DB_CLASS(AcDbTableStyle)
 public:
  AcDbTableStyle() = default;
  const ACHAR* name() const { return m_Name.c_str(); }
  Acad::ErrorStatus setName(const ACHAR* name);
  double textHeight(AcDb::RowType rowType = AcDb::kDataRow) const;
  Acad::ErrorStatus setTextHeight(double height, int rowTypes = AcDb::kDataRow | AcDb::kTitleRow | AcDb::kHeaderRow);
  AcDbObjectId textStyle(AcDb::RowType = AcDb::kDataRow) const { return m_TextStyle; }
  Acad::ErrorStatus setTextStyle(AcDbObjectId styleId, int rowTypes = AcDb::kDataRow | AcDb::kTitleRow | AcDb::kHeaderRow);
  double horzCellMargin() const { return m_Margin; }
  double vertCellMargin() const { return m_Margin; }

 private:
  std::wstring m_Name = L"Standard";
  double m_TitleHeight = 0.25, m_HeaderHeight = 0.18, m_DataHeight = 0.18;
  AcDbObjectId m_TextStyle;
  double m_Margin = 0.06;
};

// A table: a grid of cells with text, placed at its position (the top left
// corner) and growing down and to the right. Row 0 has the cell style
// "_TITLE", row 1 "_HEADER", the others "_DATA"; text heights come from the
// table style until set per cell.
class AcDbTable : public AcDbBlockReference {
  ARX_DECLARE_DB_CLASS(AcDbTable)
 public:
  AcDbTable();

  AcDbObjectId tableStyle() const { return m_TableStyle; }
  Acad::ErrorStatus setTableStyle(AcDbObjectId styleId);
  // Keeps the cells that stay inside; eInvalidInput for a size below 1.
  Acad::ErrorStatus setSize(int rows, int columns);
  int numRows() const { return m_Rows; }
  int numColumns() const { return m_Columns; }

  // Cell operations take a row and a column; column -1 means every column
  // of the row (for setters) or the row itself (for getters).
  AcString textString(int row, int column) const;
  Acad::ErrorStatus setTextString(int row, int column, const ACHAR* text);
  AcDbObjectId textStyle(int row, int column) const;
  Acad::ErrorStatus setTextStyle(int row, int column, AcDbObjectId styleId);
  double textHeight(int row, int column) const;
  Acad::ErrorStatus setTextHeight(int row, int column, double height);
  AcDb::CellAlignment alignment(int row, int column) const;
  Acad::ErrorStatus setAlignment(int row, int column, AcDb::CellAlignment alignment);
  AcString cellStyle(int row, int column) const;
  Acad::ErrorStatus setCellStyle(int row, int column, const ACHAR* cellStyle);

  double columnWidth(int column) const;
  Acad::ErrorStatus setColumnWidth(int column, double width);
  Acad::ErrorStatus setColumnWidth(double width);
  double rowHeight(int row) const;
  Acad::ErrorStatus setRowHeight(int row, double height);
  Acad::ErrorStatus setRowHeight(double height);
  double width() const;
  double height() const;

  // Merges the cells of a rectangle into its top left cell.
  Acad::ErrorStatus mergeCells(int minRow, int maxRow, int minColumn, int maxColumn);
  Acad::ErrorStatus unmergeCells(int minRow, int maxRow, int minColumn, int maxColumn);
  // Column -1: every cell of the row, as one merged cell.
  Acad::ErrorStatus enableMergeAll(int row, int column, bool enable);
  bool isMergeAllEnabled(int row, int column) const;
  // The merged range that holds a cell; false when the cell is not merged.
  bool isMergedCell(int row, int column, int* minRow = nullptr, int* maxRow = nullptr, int* minColumn = nullptr,
                    int* maxColumn = nullptr) const;

  // Rows grow to hold their text (height plus two margins).
  Acad::ErrorStatus generateLayout();
  Acad::ErrorStatus recomputeTableBlock(bool forceUpdate = true);

 protected:
  // The grid lines (no lines inside merged cells) and one MText per cell
  // with text, in the table's transform.
  Acad::ErrorStatus explodeGeometry(AcDbVoidPtrArray& entitySet) const override;

 private:
  struct Cell {
    std::wstring text;
    AcDbObjectId textStyle;
    double textHeight = -1.0;  // -1: the table style's
    AcDb::CellAlignment alignment = AcDb::kTopLeft;
    std::wstring cellStyle;
    int mergeRows = 1, mergeColumns = 1;  // at the top left cell of a merge
    int mergedInto = -1;                 // index of the top left cell, -1 when free
  };
  Cell* cellAt(int row, int column);
  const Cell* cellAt(int row, int column) const;
  std::wstring defaultCellStyle(int row) const;
  double styleTextHeight(int row) const;

  AcDbObjectId m_TableStyle;
  int m_Rows = 0, m_Columns = 0;
  std::vector<Cell> m_Cells;
  std::vector<double> m_ColumnWidths;
  std::vector<double> m_RowHeights;
};

// A region: the area inside closed loops of curves (the host keeps it as a
// solid model; the stand-in keeps the boundary curves).
class AcDbRegion : public AcDbEntity {
  ARX_DECLARE_DB_CLASS(AcDbRegion)
 public:
  AcDbRegion() = default;
  AcDbRegion(const AcDbRegion& other);
  ~AcDbRegion() override;

  // Makes one region of every closed curve and of every chain of curves
  // that closes (ends meeting within the global point tolerance). The
  // regions are new non-resident objects appended to regions; the curves
  // are copied. eInvalidInput when no loop closes.
  static Acad::ErrorStatus createFromCurves(const AcDbVoidPtrArray& curveSegments, AcDbVoidPtrArray& regions);

  AcGeVector3d normal() const;
  int numCurves() const { return static_cast<int>(m_Curves.size()); }
  // The boundary curves, copied.
  Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const override;

 private:
  std::vector<AcDbCurve*> m_Curves;
};

namespace Mline {
enum MlineJustification { kTop = 0, kZero = 1, kBottom = 2 };
}

// A multiline of the standard style: two parallel lines 1 apart (times the
// scale) along its vertices, with mitred joints.
class AcDbMline : public AcDbEntity {
  ARX_DECLARE_DB_CLASS(AcDbMline)
 public:
  AcDbMline() = default;
  Acad::ErrorStatus appendSeg(const AcGePoint3d& point);
  Acad::ErrorStatus removeLastSeg(AcGePoint3d& lastPoint);
  int numVertices() const { return m_Points.length(); }
  AcGePoint3d vertexAt(int index) const { return m_Points[index]; }
  void setClosedMline(bool closed) { m_Closed = closed; }
  bool closedMline() const { return m_Closed; }
  double scale() const { return m_Scale; }
  void setScale(double scale) { m_Scale = scale; }
  Mline::MlineJustification justification() const { return m_Justification; }
  void setJustification(Mline::MlineJustification justification) { m_Justification = justification; }
  AcGeVector3d normal() const { return m_Normal; }
  void setNormal(const AcGeVector3d& normal);
  // The element offsets from the vertices, left of the direction of travel
  // positive.
  std::vector<double> elementOffsets() const;

  // One line per element and segment.
  Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const override;

 private:
  AcGePoint3dArray m_Points;
  bool m_Closed = false;
  double m_Scale = 1.0;
  Mline::MlineJustification m_Justification = Mline::kTop;
  AcGeVector3d m_Normal{0.0, 0.0, 1.0};
};

// A polygon with loops of vertices and bulges (a filled area).
class AcDbMPolygon : public AcDbEntity {
  ARX_DECLARE_DB_CLASS(AcDbMPolygon)
 public:
  AcDbMPolygon() = default;
  Acad::ErrorStatus appendMPolygonLoop(const AcGePoint2dArray& vertices, const AcGeDoubleArray& bulges,
                                       bool excludeCrossing = true, double tol = 1e-6);
  int numMPolygonLoops() const { return static_cast<int>(m_Loops.size()); }
  Acad::ErrorStatus getMPolygonLoopAt(int index, AcGePoint2dArray& vertices, AcGeDoubleArray& bulges) const;
  AcGeVector3d normal() const { return m_Normal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& normal);
  double elevation() const { return m_Elevation; }
  Acad::ErrorStatus setElevation(double elevation);

  // One closed polyline per loop.
  Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const override;
  Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus getPlane(AcGePlane& plane, AcDb::Planarity& planarity) const override;

 private:
  struct Loop {
    AcGePoint2dArray vertices;
    AcGeDoubleArray bulges;
  };
  std::vector<Loop> m_Loops;
  AcGeVector3d m_Normal{0.0, 0.0, 1.0};
  double m_Elevation = 0.0;
};

// Associative arrays: block references (of exactly AcDbBlockReference)
// that the host keeps as arrays of items. The stand-in makes them with
// arxsim::CreateAssociativeArray.
class AcDbAssocArrayActionBody {
 public:
  static bool isAssociativeArray(const AcDbEntity* entity);
  // Adds the array's items (block references) to the array's owner, each
  // in its place; newIds gets their ids. The array stays. eInvalidInput for
  // an entity that is no resident associative array.
  static Acad::ErrorStatus explode(AcDbEntity* entity, AcDbObjectIdArray& newIds);
};
