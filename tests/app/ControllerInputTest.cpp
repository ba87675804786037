// From the input devices to the world: a key pressed on the input path
// reaches the player's ship's controller as the simulation thread hands it
// over, becomes the ship's helm and a ship-control record that the local
// player sends, and in a recording comes back through a playback as the
// same record.
#include <gtest/gtest.h>

#include <vector>

#include "app/input/InputCodes.h"
#include "app/input/UserDeviceManager.h"
#include "platform/input/InputFeed.h"
#include "tests/fakes/ControllerGame.h"
#include "tests/fakes/ScriptedInput.h"
#include "tests/fakes/TempDirectory.h"

namespace {

std::vector<unsigned char> LastPacket(ControllerGame& game) {
    const DataBuffer& packet = game.Messenger().GetLastPacket();
    return std::vector<unsigned char>(packet.Data(), packet.Data() + packet.StoredDataSize());
}

TEST(ControllerInput, AKeyBecomesTheShipsHelmRecordAndComesBackFromItsRecording) {
    ScopedTempDirectory dir;
    std::vector<GenericInputEvent> toSim;
    {
        CapturedInputReceivers receivers;
        InputBindingTable table{};
        BindKey(table, DIK_UP, GIE_PITCH_DOWN, {false, true, 0});
        UserDeviceManager manager;
        manager.CreateDirectInput();
        manager.InitDevices(nullptr);
        manager.SetBindings(table);
        manager.SendDeviceStates(); // acquires the devices
        plat::InputFeed::KeyChanged(DIK_UP, true);
        manager.SendDeviceStates();
        for (const PostedInput& posted : CapturedInputReceivers::Sim())
            if (posted.type == SIM_MSG_USER_INPUT)
                toSim.push_back(posted.Event());
        manager.ReleaseDevices();
    }
    ASSERT_EQ(1u, toSim.size());
    EXPECT_EQ(GIE_PITCH_DOWN, toSim[0].gie);

    std::vector<unsigned char> sent;
    {
        ControllerGame game;
        ControllerGame::recording = true;
        TestShip* ship = game.MakePiloted(Vector3d<double>(0, 0, 0));
        auto* human = game.LayOn<HumanFighterController>(ship, HUMAN_FIGHTER_CONTROLLER_CLASS);
        game.Deliver(toSim[0]);
        EXPECT_EQ(76, int(human->Input().PendingHelm().GetPitch() * 127)); // trunc(0.6 x 127)
        game.RunCycle();
        sent = LastPacket(game);
        ASSERT_EQ(1u, game.Sent().size());
        EXPECT_EQ(PLAYER_SHIP_CONTROL_ACTION_TYPE, game.Sent()[0]->GetType());
        game.RunCycle();
    }
    ASSERT_FALSE(sent.empty());
    {
        ControllerGame game;
        ControllerGame::vcrNumber = 0;
        TestShip* ship = game.MakePiloted(Vector3d<double>(0, 0, 0));
        game.LayOn<HumanFighterController>(ship, HUMAN_FIGHTER_CONTROLLER_CLASS);
        game.LayOn<PlaybackController>(ship, PLAYBACK_CONTROLLER_CLASS);
        game.RunCycle();
        EXPECT_EQ(sent, LastPacket(game));
    }
}

} // namespace
