// The drawing database: its tables, dictionaries and header variables.
#pragma once

#include <arx/db_dict.h>
#include <arx/db_symtab.h>

struct AcDbImpl;

// A drawing. A new database holds the block table with model and paper
// space, the layer table with layer "0", the text style "Standard", the line
// types "ByBlock", "ByLayer" and "Continuous", the
// named objects dictionary with the group dictionary ("ACAD_GROUP") and the
// table style dictionary ("ACAD_TABLESTYLE", with "Standard").
//
// Every operation locks the database internally, so that several threads
// may open, create and close objects at once; an object is shared by its
// readers and held by one writer.
class AcDbDatabase : public AcRxObject {
  ARX_DECLARE_CLASS(AcDbDatabase)
 public:
  explicit AcDbDatabase(bool buildDefaultDrawing = true, bool noDocument = false);
  ~AcDbDatabase() override;
  AcDbDatabase(const AcDbDatabase&) = delete;
  AcDbDatabase& operator=(const AcDbDatabase&) = delete;

  Acad::ErrorStatus getBlockTable(AcDbBlockTable*& table, AcDb::OpenMode mode);
  Acad::ErrorStatus getLayerTable(AcDbLayerTable*& table, AcDb::OpenMode mode);
  Acad::ErrorStatus getTextStyleTable(AcDbTextStyleTable*& table, AcDb::OpenMode mode);
  Acad::ErrorStatus getLinetypeTable(AcDbLinetypeTable*& table, AcDb::OpenMode mode);
  Acad::ErrorStatus getSymbolTable(AcDbBlockTable*& table, AcDb::OpenMode mode) { return getBlockTable(table, mode); }
  Acad::ErrorStatus getSymbolTable(AcDbLayerTable*& table, AcDb::OpenMode mode) { return getLayerTable(table, mode); }
  Acad::ErrorStatus getSymbolTable(AcDbTextStyleTable*& table, AcDb::OpenMode mode) {
    return getTextStyleTable(table, mode);
  }
  Acad::ErrorStatus getNamedObjectsDictionary(AcDbDictionary*& dictionary, AcDb::OpenMode mode);
  Acad::ErrorStatus getGroupDictionary(AcDbDictionary*& dictionary, AcDb::OpenMode mode);
  Acad::ErrorStatus getTableStyleDictionary(AcDbDictionary*& dictionary, AcDb::OpenMode mode);

  AcDbObjectId blockTableId() const;
  AcDbObjectId layerTableId() const;
  AcDbObjectId textStyleTableId() const;
  AcDbObjectId linetypeTableId() const;
  AcDbObjectId namedObjectsDictionaryId() const;
  AcDbObjectId groupDictionaryId() const;
  AcDbObjectId tableStyleDictionaryId() const;
  // Model space: the space the editor works in.
  AcDbObjectId currentSpaceId() const;

  // Header variables: the current layer (CLAYER), entity colour (CECOLOR),
  // text style (TEXTSTYLE), text size (TEXTSIZE), table style (CTABLESTYLE)
  // and fill mode (FILLMODE).
  AcDbObjectId clayer() const;
  Acad::ErrorStatus setClayer(AcDbObjectId layerId);
  AcCmColor cecolor() const;
  Acad::ErrorStatus setCecolor(const AcCmColor& color);
  AcDbObjectId textstyle() const;
  Acad::ErrorStatus setTextstyle(AcDbObjectId styleId);
  double textsize() const;
  Acad::ErrorStatus setTextsize(double size);
  AcDbObjectId tablestyle() const;
  Acad::ErrorStatus setTablestyle(AcDbObjectId styleId);
  bool fillmode() const;
  Acad::ErrorStatus setFillmode(bool mode);

  // Adds a non-resident object (it stays open for write for the caller).
  Acad::ErrorStatus addAcDbObject(AcDbObject* object);
  Acad::ErrorStatus addAcDbObject(AcDbObjectId& id, AcDbObject* object);

  // Copies the entities of ids into the block table record owner (open or
  // closed, not open by anyone for write), in the order given; each
  // original and copy go into the map as a primary pair. Block references
  // keep referring to the same block definitions. eNullObjectId,
  // eWrongDatabase, eNotThatKindOfClass for an owner that is no block table
  // record or an id that is no entity; on error nothing is copied.
  Acad::ErrorStatus deepCloneObjects(const AcDbObjectIdArray& ids, const AcDbObjectId& owner,
                                     AcDbIdMapping& idMap, bool deferXlation = false);

  Adesk::Int32 approxNumObjects() const;

  // The stand-in's own.
  AcDbImpl* impl() const { return m_Impl; }

 private:
  AcDbImpl* m_Impl;
};
