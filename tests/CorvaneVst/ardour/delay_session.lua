-- Drives CorvaneVst in a headless Ardour (Dummy backend) at the buffer size
-- arg[4]: a bus with our click, the plug-in with the program named by
-- arg[3] and our recorder. One click, then two seconds of what comes out.
-- Prints "windows <200 largest magnitudes of 10 ms each>" on standard error.
-- Arguments: session folder, session name, program name, buffer size.

local folder, name, program, buffer = arg[1], arg[2], arg[3], tonumber (arg[4])

local start = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "session_start.lua")
local say, fail, wait_for = start.say, start.fail, start.wait_for

start.session (folder, name, buffer)
local route = Session:new_audio_route (2, 2, nil, 1, "Rack", ARDOUR.PresentationInfo.Flag.AudioBus,
                                       ARDOUR.PresentationInfo.max_order):front ()
local vst = ARDOUR.LuaAPI.new_plugin (Session, "Corvane Trion", ARDOUR.PluginType.LXVST, "")
if vst:isnil () then fail ("Corvane Trion not found among the scanned plug-ins") end
local click = ARDOUR.LuaAPI.new_luaproc (Session, "Corvane test click")
local recorder = ARDOUR.LuaAPI.new_luaproc (Session, "Corvane test recorder")
if click:isnil () or recorder:isnil () then fail ("test scripts not found") end
route:add_processor_by_index (click, 0, nil, true)
route:add_processor_by_index (vst, 1, nil, true)
route:add_processor_by_index (recorder, 2, nil, true)

local plugin = vst:to_insert ():plugin (0)
local preset = plugin:preset_by_label (program)
if not preset then fail ("no program named " .. program) end
if not plugin:load_preset (preset) then fail ("program not loaded") end

local tap = click:to_insert ():plugin (0):to_luaproc ():shmem ():to_float (0):array ()
local shm = recorder:to_insert ():plugin (0):to_luaproc ():shmem ():to_float (0):array ()
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
-- Past the fades after the load.
ARDOUR.LuaAPI.usleep (1000000)
shm[1] = 1
tap[1] = 1
if not wait_for (function () return shm[1] == 3 end) then fail ("nothing recorded") end
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
local t = {}
for w = 2, 201 do t[#t + 1] = string.format ("%.7g", shm[w]) end
say ("windows " .. table.concat (t, " "))
close_session ()
