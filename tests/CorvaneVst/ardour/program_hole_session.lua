-- Drives CorvaneVst in a headless Ardour (Dummy backend) at the buffer size
-- arg[5]: a bus with our test sine, our program-change sender, the plug-in
-- with the program named by arg[3] and our level windows. Once the program
-- plays, the windows are armed and a MIDI program change to program arg[4]
-- is sent in the same breath (the windows start at most one cycle before
-- it), and 1.5 s of what comes out is kept. Prints "windows <1500 mean
-- squares of 1 ms each>" on standard error. Arguments: session folder,
-- session name, program name, program number, buffer size.

local folder, name, program, number, buffer = arg[1], arg[2], arg[3], tonumber (arg[4]), tonumber (arg[5])

local start = dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "session_start.lua")
local say, fail, wait_for = start.say, start.fail, start.wait_for

start.session (folder, name, buffer)
local route = Session:new_audio_route (2, 2, nil, 1, "Rack", ARDOUR.PresentationInfo.Flag.AudioBus,
                                       ARDOUR.PresentationInfo.max_order):front ()
local vst = ARDOUR.LuaAPI.new_plugin (Session, "Corvane Trion", ARDOUR.PluginType.LXVST, "")
if vst:isnil () then fail ("Corvane Trion not found among the scanned plug-ins") end
local sine = ARDOUR.LuaAPI.new_luaproc (Session, "Corvane test sine")
local sender = ARDOUR.LuaAPI.new_luaproc (Session, "Corvane test program change")
local windows = ARDOUR.LuaAPI.new_luaproc (Session, "Corvane test level windows")
if sine:isnil () or sender:isnil () or windows:isnil () then fail ("test scripts not found") end
route:add_processor_by_index (sine, 0, nil, true)
route:add_processor_by_index (sender, 1, nil, true)
route:add_processor_by_index (vst, 2, nil, true)
route:add_processor_by_index (windows, 3, nil, true)

local plugin = vst:to_insert ():plugin (0)
local preset = plugin:preset_by_label (program)
if not preset then fail ("no program named " .. program) end
if not plugin:load_preset (preset) then fail ("program not loaded") end

local shm = windows:to_insert ():plugin (0):to_luaproc ():shmem ():to_float (0):array ()
local send = sender:to_insert ():plugin (0):to_luaproc ():shmem ():to_float (0):array ()
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
-- Past the fades after the load, and the rack at its steady level.
ARDOUR.LuaAPI.usleep (1500000)
shm[1] = 1
send[1] = number + 1
if not wait_for (function () return shm[1] == 3 end) then fail ("the windows did not fill") end
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
local t = {}
for w = 2, 1501 do t[#t + 1] = string.format ("%.9g", shm[w]) end
say ("windows", table.concat (t, " "))
close_session ()
