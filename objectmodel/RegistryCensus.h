#pragma once

#include <QString>

#include <set>
#include <vector>

// Checks every registered data-object class and member once the registry is complete
// (CDataObjectContentRegManager::FinalizeAll): each class has a registration and a registered
// parent (except the root), layouts follow registrations, member names are unique within a class
// and hide no inherited member unless listed in `deliberatelyHidden` (as "class C/Member"), every
// member has its static accessor and, unless it is a cache with flags 0x04, 0x08 and 0x10, its
// serializer, no chain holds more than 32 computed members, and a default object of each class is
// made by the class's own registration with its data-object part at the start of the object and
// reads back from its undo record.
// Returns one line per problem; empty when the registry is sound. Meant for test suites that link
// the subsystems whose classes they check.
std::vector<QString> FindRegistryProblems(const std::set<QString>& deliberatelyHidden = {});
