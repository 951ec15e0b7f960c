#pragma once

// Binding of member descriptors to their static accessors and serializers. Included by the
// registration blocks (DataObjectRegistration.h), where the descriptor templates are instantiated.

#include "objectmodel/AccessorStatic.h"
#include "objectmodel/MemberAtom.h"
#include "objectmodel/Reference.h"
#include "objectmodel/ReferenceArray.h"
#include "objectmodel/SerializerMap.h"
#include "objectmodel/SerializerReference.h"
#include "objectmodel/SerializerTuple.h"
#include "objectmodel/SerializerVector.h"

#include <array>
#include <map>
#include <vector>

// The serializer of value type T, made on first use for the template families (vectors, maps,
// fixed arrays); the registered one for every other type (numbers, atoms, texts, smart structs).
// Null when T, or an element type, has no serializer: the registry census reports such members.
template <class T>
struct CMemberSerializerOf {
  static CSerializerStaticBase* Get() {
    return CSerializerStaticBase::GetSerializerStaticByType(CTypeAtom<T>::GetAtom());
  }
};
template <class T>
struct CMemberSerializerOf<std::vector<T>> {
  static CSerializerStaticBase* Get() {
    return CMemberSerializerOf<T>::Get() ? CSerializerVector<T>::Get() : nullptr;
  }
};
template <class K, class V>
struct CMemberSerializerOf<std::map<K, V>> {
  static CSerializerStaticBase* Get() {
    return CMemberSerializerOf<K>::Get() && CMemberSerializerOf<V>::Get() ? CSerializerMap<K, V>::Get()
                                                                          : nullptr;
  }
};
template <class T, size_t N>
struct CMemberSerializerOf<std::array<T, N>> {
  static CSerializerStaticBase* Get() {
    return CMemberSerializerOf<T>::Get() ? CSerializerTuple<T, N>::Get() : nullptr;
  }
};
template <class T>
struct CMemberSerializerOf<CReference<T>> {
  static CSerializerStaticBase* Get() { return CSerializerReference<T>::Get(); }
};
template <class T>
struct CMemberSerializerOf<CReferenceArray<T>> {
  static CSerializerStaticBase* Get() { return CSerializerReferenceArray<T>::Get(); }
};

template <class T>
void CMemberStructAtom<T>::InitAccessorStatic() {
  this->SetAccessorStatic(CAccessorStatic<T>::Get());
}
template <class T>
void CMemberStructAtom<T>::InitSerializer() {
  this->SetSerializer(CMemberSerializerOf<T>::Get());
}

template <class T>
void CMemberArrayStructAtom<T>::InitAccessorStatic() {
  this->SetAccessorStatic(CAccessorStaticVector<T>::Get());
}
template <class T>
void CMemberArrayStructAtom<T>::InitSerializer() {
  this->SetSerializer(CMemberSerializerOf<std::vector<T>>::Get());
}

template <class R>
void CMemberRefStructAtom<R>::InitAccessorStatic() {
  this->SetAccessorStatic(CAccessorStaticRef<R>::Get());
}
template <class R>
void CMemberRefStructAtom<R>::InitSerializer() {
  this->SetSerializer(CMemberSerializerOf<R>::Get());
}

template <class T>
void CMemberRefArrayStructAtom<T>::InitAccessorStatic() {
  this->SetAccessorStatic(CAccessorStaticRefVector<T>::Get());
}
template <class T>
void CMemberRefArrayStructAtom<T>::InitSerializer() {
  this->SetSerializer(CMemberSerializerOf<CReferenceArray<T>>::Get());
}
