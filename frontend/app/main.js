import './styles.css'
import { bootstrap } from './bootstrap.js'
import { installFileDropGuard, installInputModality } from './pageGuards.js'
import { runtimePlatform } from './platform.js'
import { exposeForEndToEndTests } from './testHooks.js'
import { installServerAccess } from '../api/install.js'

installInputModality()
installFileDropGuard()
runtimePlatform()
exposeForEndToEndTests()
installServerAccess()
bootstrap()
