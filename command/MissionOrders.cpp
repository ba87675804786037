// How a mission's orders leave it: through an action, so that every program
// hands them to the story in the same later cycle.
#include "command/Directive.h"
#include "command/Mission.h"
#include "foundation/AssertAs.h"
#include "net/Messenger.h"
#include "sim/Action.h"
#include "sim/ActionInfo.h"
#include "world/ObjectDatabase.h"

void Mission::SendMetaDirective(MetaDirective* _metaDirective) {
    ASSERT_AS(_metaDirective != nullptr, "_metaDirective != NULL");
    ASSERT_AS(storyId != nullId, "storyId != nullId");
    if (!_metaDirective)
        return;
    if (storyId == nullId) {
        delete _metaDirective;
        return;
    }
    const SendDirectiveInfo info(_metaDirective, storyId);
    TheMessenger().SendAction(ObjectDatabase::CreateAction(SEND_DIRECTIVE_ACTION_TYPE, info));
}
