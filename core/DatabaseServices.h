// Small database services of the core: block records by name, the move from
// the working plane's own coordinates onto it, the run's locked layers, and
// the layer that receives the module's output. All of them work on the
// host's working database.
#pragma once

#include <arx/db.h>

#include <boost/container/deque.hpp>

#include <string>
#include <utility>

typedef boost::container::deque<AcDbObjectId> ObjectIdDeque;
// {id, name} of every layer, in the order of the layer table.
typedef boost::container::deque<std::pair<AcDbObjectId, std::wstring>> LayerList;

// The product name: the fallback name of the output layer.
extern const std::wstring g_DefaultLayerName;

// Equal length and equal characters once both are upper-cased.
bool NamesEqualNoCase(const std::wstring& a, const std::wstring& b);

// The first block table record (erased ones skipped) whose name equals
// `name` without regard to case; the null id when there is none.
AcDbObjectId LookupBlockRecord(std::wstring name, AcDbDatabase* database);

// Moves the entity from the world XY plane onto the working plane: (x, y, 0)
// goes to the plane's origin + x * its x axis + y * its y axis. Returns 100.
int PlaneToWcs(AcDbEntity* entity);

// The ids of all locked layers.
void SaveLockedLayers(ObjectIdDeque& locked);
// Locks or unlocks every listed layer; a layer that does not open or cannot
// be changed is reported and the others are still handled.
void SetLayersLocked(const ObjectIdDeque& layers, const bool& locked);
// The ids of all layers, in layer-table order.
void CollectLayers(ObjectIdDeque& ids);
void ListLayerNames(LayerList& out);

// Adds a layer of that name; `id` receives its id. The error of the table's
// open, its upgrade, the name or the add, else eOk; on an error nothing is
// added and `id` is unchanged.
Acad::ErrorStatus CreateLayer(const std::wstring& name, AcDbObjectId& id);
// Finds the layer of that name (without regard to case) and makes it
// usable, or creates it. Returns 100.
int EnsureLayer(const std::wstring& name, AcDbObjectId& id);
// Turns the layer on, thaws, unlocks and unhides it. Returns 100.
int MakeLayerUsable(const AcDbObjectId& id);

// The layer of the module's output by the settings' layer mode: the current
// layer (mode 0) or the custom layer (mode 1), made usable; the layer named
// g_DefaultLayerName when that gives none; the current layer when even that
// cannot be made. Returns 100.
int ChooseOutputLayer(AcDbObjectId& layerId);
