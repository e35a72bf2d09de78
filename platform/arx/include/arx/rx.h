// The host's runtime layer: basic types, error status, run-time classes, the
// system registry, the dynamic linker, and the module entry's message codes.
#pragma once

#include <win32/base.h>

#include <cstdint>

typedef wchar_t ACHAR;

namespace Adesk {
typedef int8_t Int8;
typedef uint8_t UInt8;
typedef int16_t Int16;
typedef uint16_t UInt16;
typedef int32_t Int32;
typedef uint32_t UInt32;
typedef int64_t Int64;
typedef uint64_t UInt64;
typedef intptr_t IntPtr;
typedef uintptr_t UIntPtr;
typedef intptr_t LongPtr;
typedef uintptr_t ULongPtr;
typedef bool Boolean;
typedef bool Bool;
constexpr bool kFalse = false;
constexpr bool kTrue = true;
}  // namespace Adesk

namespace Acad {
// Results of database and editor operations. The set grows with the
// operations the stand-in carries out; eOk is always 0.
enum ErrorStatus {
  eOk = 0,
  eNotImplementedYet,
  eNotApplicable,
  eInvalidInput,
  eAmbiguousInput,
  eAmbiguousOutput,
  eOutOfMemory,
  eBufferTooSmall,
  eInvalidOpenState,
  eEntityInInactiveLayout,
  eHandleExists,
  eNullHandle,
  eBrokenHandle,
  eUnknownHandle,
  eHandleInUse,
  eNullObjectPointer,
  eNullObjectId,
  eNullBlockName,
  eContainerNotEmpty,
  eNullEntityPointer,
  eIllegalEntityType,
  eKeyNotFound,
  eDuplicateKey,
  eInvalidIndex,
  eDuplicateIndex,
  eAlreadyInDb,
  eOutOfDisk,
  eDeletedEntry,
  eNegativeValueNotAllowed,
  eInvalidExtents,
  eInvalidAdsName,
  eInvalidSymbolTableName,
  eInvalidKey,
  eWrongObjectType,
  eWrongDatabase,
  eObjectToBeDeleted,
  eInvalidDwgVersion,
  eAnonymousEntry,
  eIllegalReplacement,
  eEndOfObject,
  eEndOfFile,
  eIsReading,
  eIsWriting,
  eNotOpenForRead,
  eNotOpenForWrite,
  eNotThatKindOfClass,
  eInvalidBlockName,
  eMissingDxfField,
  eDuplicateDxfField,
  eInvalidDxfCode,
  eInvalidResBuf,
  eBadDxfSequence,
  eFilerError,
  eVertexAfterFace,
  eInvalidFaceVertexIndex,
  eInvalidMeshVertexIndex,
  eOtherObjectsBusy,
  eMustFirstAddBlockToDb,
  eCannotNestBlockDefs,
  eDwgRecoveredOK,
  eDwgNotRecoverable,
  eDxfPartiallyRead,
  eDxfReadAborted,
  eFileAccessErr,
  eFileNotFound,
  eDegenerateGeometry,
  eWasErased,
  eWasOpenForRead,
  eWasOpenForWrite,
  eWasNotifying,
  eWasOpenForUndo,
  eWasOpenForNotify,
  eLockViolation,
  eAtMaxReaders,
  eNotInDatabase,
  eNotInBlock,
  eSelfReference,
  eInvalidLayer,
  eNotInGroup,
  eGeneralModelingFailure,
  eCannotExplodeEntity,
  eNotAllowedForThisProxy,
  eInvalidPlane,
  eNonPlanarEntity,
  eCannotScaleNonUniformly,
  eUnsupportedMethod,
};
}  // namespace Acad

namespace AcRx {
// Messages the host sends to a module's entry point.
enum AppMsgCode {
  kNullMsg = 0,
  kInitAppMsg = 1,
  kUnloadAppMsg = 2,
  kLoadDwgMsg = 3,
  kUnloadDwgMsg = 4,
  kInvkSubrMsg = 5,
  kCfgMsg = 6,
  kEndMsg = 7,
  kQuitMsg = 8,
  kSaveMsg = 9,
  kDependencyMsg = 10,
  kNoDependencyMsg = 11,
  kPreQuitMsg = 13,
};

enum AppRetCode {
  kRetOK = 0,
  kRetError = 3,
};
}  // namespace AcRx

class AcRxObject;

// A run-time class: its name and its parent, for isKindOf tests.
class AcRxClass {
 public:
  AcRxClass(const ACHAR* name, AcRxClass* parent);
  const ACHAR* name() const { return m_Name; }
  AcRxClass* myParent() const { return m_Parent; }
  bool isDerivedFrom(const AcRxClass* other) const;

 private:
  const ACHAR* m_Name;
  AcRxClass* m_Parent;
};

// Declares the run-time class members of CLASS (inside its body) ...
#define ARX_DECLARE_CLASS(CLASS)                                         \
 public:                                                                 \
  static AcRxClass* desc();                                              \
  static CLASS* cast(const AcRxObject* object) {                         \
    return object && object->isKindOf(desc()) ? const_cast<CLASS*>(     \
                                                    static_cast<const CLASS*>(object)) \
                                              : nullptr;                 \
  }                                                                      \
  AcRxClass* isA() const override;

// ... and defines them (in one source file), with PARENT as the base class.
#define ARX_DEFINE_CLASS(CLASS, PARENT)             \
  AcRxClass* CLASS::desc() {                        \
    static AcRxClass theClass(L## #CLASS, PARENT::desc()); \
    return &theClass;                               \
  }                                                 \
  AcRxClass* CLASS::isA() const { return CLASS::desc(); }

class AcRxObject {
 public:
  virtual ~AcRxObject();
  static AcRxClass* desc();
  static AcRxObject* cast(const AcRxObject* object) { return const_cast<AcRxObject*>(object); }
  virtual AcRxClass* isA() const;
  bool isKindOf(const AcRxClass* cls) const { return isA()->isDerivedFrom(cls); }
};

// A dictionary of named run-time objects: the system registry is one.
class AcRxDictionary : public AcRxObject {
  ARX_DECLARE_CLASS(AcRxDictionary)
 public:
  AcRxDictionary();
  ~AcRxDictionary() override;
  AcRxObject* at(const ACHAR* key) const;
  // Stores the object under the key and returns the object it replaced.
  AcRxObject* atPut(const ACHAR* key, AcRxObject* object);
  AcRxObject* remove(const ACHAR* key);
  bool has(const ACHAR* key) const;

 private:
  struct Impl;
  Impl* m_Impl;
};

AcRxDictionary* acrxSysRegistry();

// The registry entry "DynamicLinker": loads, locks and registers modules.
class AcRxDynamicLinker : public AcRxObject {
  ARX_DECLARE_CLASS(AcRxDynamicLinker)
 public:
  // A module can be unloaded only after it unlocked itself.
  bool unlockApplication(void* appId) const;
  bool lockApplication(void* appId) const;
  bool isApplicationLocked(const ACHAR* name) const;
  // The module can run in several documents at once.
  bool registerAppMDIAware(void* appId) const;
  bool registerAppNotMDIAware(void* appId) const;
};

extern "C" {
AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode message, void* appId);
int acrxGetApiVersion();
}
