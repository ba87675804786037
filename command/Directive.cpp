#include "command/Directive.h"

#include "foundation/Assert.h"
#include "foundation/DataBuffer.h"

DirectiveCreator* Directive::registeredCreators[NUMBER_OF_DIRECTIVE_TYPES] = {};

namespace {

DirectiveCreatorTemplate<NewGoalsDirective, NewGoalsDirectiveData> newGoalsDirectiveCreator(NEW_GOALS_DIRECTIVE_TYPE);

} // namespace

Directive::Directive(const DirectiveData& data) : type(data.type) { ASSERT(type != INVALID_DIRECTIVE_TYPE); }

Directive::Directive(DataBuffer* buffer) { buffer->Read(type); }

void Directive::Write(DataBuffer* buffer) const { buffer->Write(type, 4); }

void Directive::RegisterCreator(DirectiveCreator* _creator) {
    ASSERT(_creator);
    const int type = _creator->GetType();
    ASSERT(type > INVALID_DIRECTIVE_TYPE && type < NUMBER_OF_DIRECTIVE_TYPES);
    ASSERT(registeredCreators[type] == NULL);
    registeredCreators[type] = _creator;
}

Directive* Directive::CreateFromData(const DirectiveData* _data) {
    ASSERT(_data);
    const int type = _data->type;
    ASSERT(type > INVALID_DIRECTIVE_TYPE && type < NUMBER_OF_DIRECTIVE_TYPES);
    ASSERT(registeredCreators[type]);
    ASSERT(_data);
    return registeredCreators[type]->CreateFromData(_data);
}

Directive* Directive::CreateFromBuffer(DataBuffer* _buffer) {
    ASSERT(_buffer);
    const int type = _buffer->Peek<int32_t>();
    const bool known = type > INVALID_DIRECTIVE_TYPE && type < NUMBER_OF_DIRECTIVE_TYPES && registeredCreators[type];
    if (!known && _buffer->IsChecked())
        throw DataBufferError("a directive of a type without a creator");
    ASSERT(type > INVALID_DIRECTIVE_TYPE && type < NUMBER_OF_DIRECTIVE_TYPES);
    ASSERT(registeredCreators[type]);
    return registeredCreators[type]->CreateFromBuffer(_buffer);
}

Directive* Directive::Duplicate(const Directive* _directive) {
    ASSERT(_directive);
    const int type = _directive->GetType();
    ASSERT(type > INVALID_DIRECTIVE_TYPE && type < NUMBER_OF_DIRECTIVE_TYPES);
    ASSERT(registeredCreators[type]);
    ASSERT(_directive);
    return registeredCreators[type]->Duplicate(_directive);
}

void NewGoalsDirective::Write(DataBuffer* _buffer) const {
    ASSERT(_buffer);
    Directive::Write(_buffer);
}

template <class DIRECTIVE_TYPE, class DIRECTIVE_DATA_TYPE>
Directive* DirectiveCreatorTemplate<DIRECTIVE_TYPE, DIRECTIVE_DATA_TYPE>::CreateFromData(
    const DirectiveData* _data) const {
    ASSERT(_data);
    ASSERT(_data->type == GetType());
    ASSERT(dynamic_cast<const DIRECTIVE_DATA_TYPE*>(_data));
    return new DIRECTIVE_TYPE(*static_cast<const DIRECTIVE_DATA_TYPE*>(_data));
}

template <class DIRECTIVE_TYPE, class DIRECTIVE_DATA_TYPE>
Directive* DirectiveCreatorTemplate<DIRECTIVE_TYPE, DIRECTIVE_DATA_TYPE>::Duplicate(const Directive* _directive) const {
    ASSERT(_directive);
    ASSERT(_directive->GetType() == GetType());
    ASSERT(dynamic_cast<const DIRECTIVE_TYPE*>(_directive));
    return new DIRECTIVE_TYPE(*static_cast<const DIRECTIVE_TYPE*>(_directive));
}
